// The page around the program: the track (an example, a file, the editor, a drawing or a shared
// link), runs of the program on the canvas, its output, the route file and the track check.
// Each concern has a module of its own; this one puts them together and starts.
import { setUpDrive } from './drive.js';
import { setUpDrawing } from './drawing.js';
import { loadGallery } from './gallery.js';
import { program } from './program.js';
import { setUpRuns } from './runs.js';
import { loadAddress, loadExampleNames, setUpSources } from './sources.js';
import { setStatus } from './status.js';
import { copyLink } from './storage.js';
import { $ } from './util.js';
import { setUpZoom } from './zoom.js';

// The program is fetched once the page has been shown: the page's text comes first.
requestAnimationFrame(() => setTimeout(program, 0));

setUpRuns();
setUpDrive();
setUpDrawing();
setUpSources();
setUpZoom();
$('copy-link').addEventListener('click', copyLink);

async function start() {
  await loadExampleNames();
  await loadAddress(true);
  await loadGallery();
}
start().catch((e) => setStatus('error', 'Cannot start: ' + e.message));
