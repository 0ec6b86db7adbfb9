// Tolvane in a web page: start-up, full screen and the keys. The page's scripts are
// classic scripts, loaded in order by index.html (a page opened as a file cannot load
// modules); each names what it gives the others once, and this one, the last, puts them
// together:
//   page-words.js      language, words: the page's language and its texts, in place
//   page-core.js       loadCore, coreLimits: the battle's core and the limits it names
//   page-address.js    readAddress: what the address asks for
//   page-wallpaper.js  wallpaper: a wallpaper program's settings
//   page-settings.js   settingsStore, settingsPanel: the two settings and their panel
//   page-field.js      battleField: the battle on the canvas, at the saver's pace
'use strict';

// Tells something on the page in a line of its own: the hint, the still picture's note,
// a failure.
function say(id, text) {
  const line = document.getElementById(id);
  line.textContent = text;
  line.lang = language;
  line.hidden = false;
  return line;
}

function failed(reason) {
  say('message', words.failed);
  document.documentElement.dataset.failed = 'true';
  console.warn('Tolvane could not start:', reason);
}

// Offline after the first visit, from a web server (a file has no service worker).
if ('serviceWorker' in navigator && location.protocol.startsWith('http'))
  navigator.serviceWorker.register('sw.js').catch(() => {});

loadCore().then(run, failed);

function run(core) {
  const limits = coreLimits(core);
  const address = readAddress(location.search, limits);
  const canvas = document.getElementById('field');

  // The settings as the saver would load its file, then the address's over them.
  const parsed = core.ccall('tolvane_parse_settings', 'number', ['string'],
                            [settingsStore.text()]);
  const settings = { misailnum: core.HEAP32[parsed >> 2], markers: core.HEAP32[(parsed >> 2) + 1] };
  if (address.misailnum !== null) settings.misailnum = address.misailnum;
  if (address.markers !== null) settings.markers = address.markers;

  // With reduced motion asked for, a running battle's still picture until a click or a
  // key says to run it.
  const still = !address.bare && matchMedia('(prefers-reduced-motion: reduce)').matches;
  const field = battleField(core, canvas, address, settings, limits, still);
  const note = document.getElementById('note');
  if (still) say('note', words.still);
  const panel = settingsPanel(core, settings, limits,
                              { bare: address.bare, changed: () => field.start() });

  // Full screen on a click, or Enter, Space or F; the browser's own way (Esc) leaves it.
  function enterFullscreen() {
    if (document.fullscreenElement || !document.documentElement.requestFullscreen) return;
    document.documentElement.requestFullscreen().catch(() => {});
  }
  // The still picture runs on the first click or key: that is the user's consent.
  function consent() {
    if (!field.run()) return false;
    note.hidden = true;
    return true;
  }
  let lastPointer = 'mouse';
  document.addEventListener('pointerdown', (event) => { lastPointer = event.pointerType; });
  // A mouse click enters full screen; a tap first shows the way to the panel, and a tap
  // while it shows (or a double tap) enters full screen.
  canvas.addEventListener('click', () => {
    if (consent()) return;
    if (lastPointer !== 'touch' || panel.openerShown()) enterFullscreen();
    else panel.showOpener(true);
  });
  canvas.addEventListener('dblclick', () => { if (lastPointer === 'touch') enterFullscreen(); });
  document.addEventListener('keydown', (event) => {
    if (panel.isOpen() || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    // A focused control takes its own keys.
    if (event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement)
      return;
    const key = event.key.toLowerCase();
    if (key === 'enter' || key === ' ' || key === 'f') {
      event.preventDefault();
      if (!consent()) enterFullscreen();
    } else if (key === 's' && !address.bare) {
      event.preventDefault();
      panel.open();
    } else if (key === 'tab') {
      // Tab reaches the button, in full screen too.
      panel.showOpener(true);
    }
  });

  // A wallpaper program's settings: a new battle with them, the page's own controls out
  // of the way (the program has its own).
  wallpaper.apply = () => {
    Object.assign(settings, wallpaper.take(limits));
    panel.leaveToWallpaper();
    document.getElementById('hint').hidden = true;
    field.restart();
  };

  // A wallpaper program's pause and frame limit, also those that came before the battle.
  wallpaper.playback = () => {
    field.pause(wallpaper.paused);
    field.limitFrames(wallpaper.fps);
  };
  wallpaper.playback();

  // For tests and the benchmark: what runs, and what it costs.
  window.tolvane = {
    state: field.state,
    field: () => [core._tolvane_field_width(), core._tolvane_field_height()],
    settings: () => ({ ...settings }),
  };
  if (address.testHooks) {
    // What was handed over since the last call, and the field's pixels.
    window.tolvane.handed = field.handed;
    window.tolvane.pixels = field.pixels;
  }

  canvas.setAttribute('aria-label', words.field);
  canvas.lang = language;
  const inWallpaper = wallpaper.waiting();
  if (inWallpaper) wallpaper.apply();
  field.begin();
  panel.showOpener();
  if (!address.bare && !inWallpaper) {
    const hint = say('hint', matchMedia('(pointer: coarse)').matches ? words.touchHint : words.hint);
    setTimeout(() => hint.classList.add('faded'), 4000);
  }
  document.documentElement.dataset.ready = 'true';
}
