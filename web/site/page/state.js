// What the page's modules share: the current track, the run on the canvas and the mode.
export const page = {
  // The track's bytes and, when it is an example as shipped, the example's name.
  track: { bytes: new Uint8Array(0), example: '' },
  exampleNames: [],
  // The example that the page's address names ('' for none): what Back goes back to and what a
  // kept track belongs to.
  addressExample: '',
  // The run on the canvas: {module, ended, done, steps, written, pressed, drive, ...}.
  run: null,
  runs: 0,
  // Drive mode: runs drive the car (--drive) instead of tracing; Race mode: they race
  // (--race DRIVERS --seed N).
  driving: false,
  racing: false,
  // Draw mode's drawing, or null.
  drawing: null,
};

// A track longer than this gets no link: no track that the program can load comes near it,
// and an address this long is already more than some browsers open.
export const LinkLimit = 32 * 1024;
