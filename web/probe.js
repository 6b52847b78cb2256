// What the tests and benchmarks read of the page's runs, in one place: the
// page writes it as it goes and never reads it back.
var QuilloryProbe = {
  runs: 0,              // runs started in this page
  finished: undefined,  // the last run's exit code, once it has ended
  goAt: 0,              // performance.now() at the click on Go!
  firstFrameAt: 0,      // and at the end of the run's first frame
  frames: 0,            // frames ended in this run
  jumps: [],            // ms from each jump in the song asked for to its being heard
  stills: {},           // still mode's pictures by song time: {width, height, rgba}, rows bottom first
  onFrame: null,        // called as each frame ends, before the browser shows it
  onStill: null,        // called with its song time as each still is kept
  sound: null,          // the run's sound (music/snd_web.js): its context, heardTime, songStart
  canvas: null,         // the run's canvas (gl32/sys_web.js): lost, closeAsked
};
