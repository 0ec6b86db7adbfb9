// The two settings: kept in local storage as the settings file's text, and changed in a
// panel of the settings dialog's controls and texts (page-words.js puts them in place).
'use strict';

const StorageKey = 'Tolvane.ini';

const settingsStore = {
  // The stored text; null when there is none, as when there is no settings file.
  text() {
    try {
      return localStorage.getItem(StorageKey);
    } catch {
      return null;  // storage switched off: the defaults
    }
  },

  keep(settings) {
    try {
      localStorage.setItem(StorageKey, `${settings.misailnum}\r\n${settings.markers}\r\n`);
    } catch {
      // Not kept past this visit, as a settings file that cannot be written.
    }
  },
};

// The panel, and the button that opens it (top right, while the pointer moves). OK keeps
// what it shows in settings and in storage, then calls changed(). Limits: coreLimits'.
function settingsPanel(core, settings, limits, { bare, changed }) {
  const dialog = document.getElementById('settings');
  const opener = document.getElementById('open-settings');
  const markersBox = document.getElementById('markers');
  const limit = document.getElementById('limit');
  const limitLabel = document.getElementById('limit-label');

  limit.min = String(limits.minMisailNum);
  limit.max = String(limits.maxMisailNum);
  limit.value = String(limits.defaultMisailNum);
  const ticks = document.getElementById('limit-ticks');
  for (let v = limits.minMisailNum; v <= limits.maxMisailNum; v += 10)
    ticks.append(new Option('', String(v)));

  // The window icon, in the panel and as the tab's icon.
  const icon = document.getElementById('icon');
  icon.getContext('2d').putImageData(
    new ImageData(new Uint8ClampedArray(core.HEAPU8.slice(core._tolvane_icon(),
                                                          core._tolvane_icon() + 32 * 32 * 4)),
                  32, 32), 0, 0);
  document.querySelector('link[rel=icon]').href = icon.toDataURL();

  opener.addEventListener('click', () => {
    markersBox.checked = settings.markers !== 0;
    limit.value = String(limits.clampMisailNum(settings.misailnum));
    limitLabel.textContent = words.limit + settings.misailnum;  // as loaded, unclamped
    dialog.showModal();
    markersBox.focus();
  });
  limit.addEventListener('input', () => { limitLabel.textContent = words.limit + limit.value; });
  document.getElementById('cancel').addEventListener('click', () => dialog.close());
  document.getElementById('close').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    if (dialog.returnValue !== 'ok') return;
    dialog.returnValue = '';
    settings.markers = markersBox.checked ? 1 : 0;
    settings.misailnum = Number(limit.value);
    settingsStore.keep(settings);
    changed();
  });

  // The way to the panel shows while the pointer moves, outside full screen, and on a tap
  // or Tab anywhere (always: in full screen too).
  let idleTimer = 0;
  let inWallpaper = false;
  function showOpener(always = false) {
    if (bare || inWallpaper || (document.fullscreenElement && !always)) return;
    opener.hidden = false;
    opener.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => opener.classList.add('idle'), 3000);
  }
  document.addEventListener('pointermove', (event) => {
    if (event.pointerType !== 'touch') showOpener();
  });
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) opener.hidden = true;
  });

  return {
    isOpen: () => dialog.open,
    open: () => opener.click(),
    showOpener,
    openerShown: () => !opener.hidden && !opener.classList.contains('idle'),
    // A wallpaper program has its own settings: the button stays out of the way.
    leaveToWallpaper() {
      opener.hidden = true;
      inWallpaper = true;
    },
  };
}
