# Writes the site's service worker: SITE (the site's folder), FILES (its files, relative to it,
# separated by "|"), TEMPLATE (sw.js.in) and OUTPUT. The version is the SHA-256 of the files'
# names and contents, its first 16 digits.
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(all "")
set(quoted "")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND all "${file} ${digest}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 GRIDRACE_SITE_VERSION)
list(JOIN quoted ", " GRIDRACE_SITE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
