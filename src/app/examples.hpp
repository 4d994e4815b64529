// The example tracks installed with the program: each a folder holding a mapa11.txt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gridrace {

// The folder of the examples, found from the program's own file as the window module is: in the
// build tree, under the installed prefix and in the Windows zip it lies at the same place
// relative to the program. Empty when the program's own file is unknown.
std::string ExamplesFolder();

// The names of the examples in `folder` (its subfolders that hold a mapa11.txt), sorted.
std::vector<std::string> ExampleNames(const std::string& folder);

// The track of the example `name` in `folder`; empty when there is no such example. A name is a
// plain folder name: one with a separator or "." or ".." names no example.
std::optional<std::string> ExampleTrack(const std::string& folder, const std::string& name);

// The listing that `gridrace --example` prints: the examples in `folder`, one a line, and how to
// run one.
std::string ExampleListing(const std::string& folder);

}  // namespace gridrace
