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

// The site kept for use offline, once the program is compiled: a new version of the site that
// takes over later finds this page with all of the program it needs.
function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  program().then(() => navigator.serviceWorker.register('sw.js')).catch(() => {
    // No worker (a private window, a browser that refuses it): the page works online all the same.
  });
}

async function start() {
  await loadExampleNames();
  await loadAddress(true);
  await loadGallery();
  keepOffline();
}
start().catch((e) => setStatus('error', 'Cannot start: ' + e.message));
