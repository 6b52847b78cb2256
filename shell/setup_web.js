// The setup dialog as a form in the page (shell/setup_web.cpp): the same
// lists, boxes, defaults and keys; beside it, plain lines for what this
// browser cannot do and the notice of flashing light.
mergeInto(LibraryManager.library, {
  $WebSetup__deps: ['$WebCanvas', '$WebSound'],
  $WebSetup: {
    cancelled: false,

    // What the viewer can do where this browser falls short, said before Go!.
    notes: function () {
      const note = (key, text) => Module.page.note(key, text);
      if (!WebCanvas.available())
        note('webgl', 'This browser or device does not give the page WebGL 2, which the demo needs to draw. '
          + 'Try another browser, or turn on hardware acceleration in this one\'s settings.');
      if (WebSound.unavailable() === 'insecure')
        note('insecure', 'The music plays only when the page is opened from an https:// address or from localhost. '
          + 'Opened as it is, untick Play music to watch the demo without sound.');
      else if (WebSound.unavailable())
        note('insecure', 'This browser cannot play the music (it has no audio worklet). Untick Play music to watch without sound.');
    },

    // The dialog's keys: Enter presses the focused button (Go! unless Tab
    // moved on to Cancel); Tab moves between the two buttons; Escape does
    // nothing. Beside them, so that every control is reached by keyboard:
    // from a list or a box Tab moves on through the form to Go!, Shift+Tab
    // goes back through all of it; and the underlined letters work with or
    // without Alt (which some browsers keep for their own menus), as in a
    // dialog of the desktop's. The licences link and the choice to draw sharp,
    // beside the dialog, come after Cancel.
    key: function (e) {
      const $ = (id) => document.getElementById(id), focused = document.activeElement;
      const order = ['video-mode', 'fullscreen', 'music', 'sample-rate', 'go', 'cancel', 'licences', 'sharp'].map($);
      const found = order.indexOf(focused), at = found < 0 ? 5 : found, n = order.length;
      if (e.key === 'Tab') {
        e.preventDefault();
        if (e.shiftKey) order[(at + n - 1) % n].focus();
        else if (at === 4 || at === 5) order[9 - at].focus();
        else order[(at + 1) % n].focus();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        (focused === $('cancel') ? $('cancel') : $('go')).click();
      } else if (e.key === 'Escape') {
        e.preventDefault();
      } else if (!e.ctrlKey && !e.metaKey) {
        const control = { f: 'fullscreen', m: 'music', g: 'go' }[e.key.toLowerCase()];
        if (!control) return;
        e.preventDefault();
        $(control).focus();
        $(control).click();
      }
    },

    // Full screen from the click on Go!; where the browser has none (iPhone
    // Safari) or refuses it, the demo plays in the page, and a line says so.
    fullscreen: function () {
      const stage = document.getElementById('stage');
      const refused = () => Module.page.note('fullscreen', 'This browser did not give the page the full screen: the demo plays in the page.');
      const enter = stage.requestFullscreen || stage.webkitRequestFullscreen;
      if (!enter) {
        Module.page.note('fullscreen', 'This browser cannot show a page in full screen: the demo plays in the page.');
        return;
      }
      try {
        Promise.resolve(enter.call(stage)).catch(refused);
      } catch (error) {
        refused();
      }
    },

    // The notice of flashing light, with what the viewer's reduced-motion setting does.
    motion: function () {
      const reduce = matchMedia('(prefers-reduced-motion: reduce)').matches;
      document.getElementById('motion-note').textContent = reduce
        ? 'This device asks for reduced motion, so the flicker is held steady.'
        : 'With the device set to reduce motion, the flicker is held steady.';
      return reduce;
    },

    run: function (caption, mode, rate) {
      const $ = (id) => document.getElementById(id);
      $('setup-form').reset();
      $('setup-caption').textContent = caption;
      $('video-mode').selectedIndex = mode;
      $('sample-rate').selectedIndex = rate;
      $('setup').hidden = false;
      WebSetup.notes();
      WebSetup.motion();
      WebSound.songCode().catch(() => {});
      $('go').focus();
      return new Promise((resolve) => {
        const end = (choice) => {
          document.removeEventListener('keydown', WebSetup.key, true);
          $('go').onclick = $('cancel').onclick = null;
          $('setup').hidden = true;
          resolve(choice);
        };
        document.addEventListener('keydown', WebSetup.key, true);
        $('go').onclick = () => {
          QuilloryProbe.goAt = performance.now();
          const choice = {
            mode: $('video-mode').selectedIndex,
            fullscreen: $('fullscreen').checked ? 1 : 0,
            music: $('music').checked ? 1 : 0,
            rate: $('sample-rate').selectedIndex,
          };
          // Browsers start sound and full screen only from a user's gesture: this click.
          if (choice.music) WebSound.make(Number($('sample-rate').value));
          if (choice.fullscreen) WebSetup.fullscreen();
          WebCanvas.sharp = $('sharp').checked;
          if (Module._quillory_reduce_motion) Module._quillory_reduce_motion(WebSetup.motion() ? 1 : 0);
          end(choice);
        };
        $('cancel').onclick = () => {
          WebSetup.cancelled = true;
          end(null);
        };
      });
    },
  },

  Web_ClearChoices: function () {
    for (const id of ['video-mode', 'sample-rate']) document.getElementById(id).replaceChildren();
  },

  Web_AddChoice: function (list, text, value) {
    const option = document.createElement('option');
    option.textContent = UTF8ToString(text);
    option.value = value;
    document.getElementById(UTF8ToString(list)).append(option);
  },

  // Fills out[0..3] with the mode's index, full screen, music and the rate's
  // index; 1 after Go!, 0 after Cancel.
  Web_RunSetup__deps: ['$WebSetup'],
  Web_RunSetup: function (caption, mode, rate, out) {
    return Asyncify.handleAsync(async () => {
      const choice = await WebSetup.run(UTF8ToString(caption), mode, rate);
      if (!choice) return 0;
      HEAP32.set([choice.mode, choice.fullscreen, choice.music, choice.rate], out >> 2);
      return 1;
    });
  },
});
