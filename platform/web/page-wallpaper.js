// A wallpaper program's settings. Lively Wallpaper calls livelyPropertyListener(name,
// value) for each of its LivelyProperties.json; Wallpaper Engine
// wallpaperPropertyListener.applyUserProperties with those of project.json that changed.
// Both map onto the page's two settings. They may come before the core runs: until
// page.js sets wallpaper.apply, they wait here.
'use strict';

const wallpaper = {
  noted: {},    // settings as they came, not yet applied
  apply: null,  // applies what take() gives; page.js's, once the battle runs

  // Notes one setting; true when it is one of the two.
  note(name, value) {
    if (name === 'misailnum' && Number.isFinite(Number(value)))
      this.noted.misailnum = Math.round(Number(value));
    else if (name === 'markers') this.noted.markers = value ? 1 : 0;
    else return false;
    return true;
  },

  // Whether any setting waits.
  waiting() {
    return Object.keys(this.noted).length > 0;
  },

  // The settings noted since the last take, the enemy limit clamped as the dialog clamps.
  take(limits) {
    const taken = this.noted;
    this.noted = {};
    if ('misailnum' in taken) taken.misailnum = limits.clampMisailNum(taken.misailnum);
    return taken;
  },
};

window.livelyPropertyListener = (name, value) => {
  if (wallpaper.note(name, value)) wallpaper.apply?.();
};
window.wallpaperPropertyListener = {
  applyUserProperties(properties) {
    let known = false;
    for (const [name, property] of Object.entries(properties))
      known = wallpaper.note(name, property?.value) || known;
    if (known) wallpaper.apply?.();  // one new battle for all of them
  },
};
