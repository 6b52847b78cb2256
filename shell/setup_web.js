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

    // Enter presses the focused button (Go! unless Tab moved on); Tab moves
    // between the two buttons only; Escape does nothing.
    run: function (caption, mode, rate) {
      const $ = (id) => document.getElementById(id);
      $('setup-form').reset();
      $('setup-caption').textContent = caption;
      $('video-mode').selectedIndex = mode;
      $('sample-rate').selectedIndex = rate;
      $('setup').hidden = false;
      WebSetup.notes();
      WebSound.songCode().catch(() => {});
      $('go').focus();
      return new Promise((resolve) => {
        const onKey = (e) => {
          if (e.key === 'Tab') {
            e.preventDefault();
            (document.activeElement === $('go') ? $('cancel') : $('go')).focus();
          } else if (e.key === 'Enter') {
            e.preventDefault();
            (document.activeElement === $('cancel') ? $('cancel') : $('go')).click();
          } else if (e.key === 'Escape') {
            e.preventDefault();
          }
        };
        const end = (choice) => {
          document.removeEventListener('keydown', onKey, true);
          $('go').onclick = $('cancel').onclick = null;
          $('setup').hidden = true;
          resolve(choice);
        };
        document.addEventListener('keydown', onKey, true);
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
          if (choice.fullscreen) $('stage').requestFullscreen().catch(() => {});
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
