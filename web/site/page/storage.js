// What the page keeps and shares: the last track in localStorage, and the link to the track.
import { LinkLimit, page } from './state.js';
import { notice } from './status.js';
import { raceDrivers, raceSeed } from './drive.js';
import { $, base64url, kilobytes, textBytes } from './util.js';

const Kept = 'gridrace.track';

// Why the track cannot be kept for the next visit ('' when it is): the page says so.
let unkeptWhy = '';
export const unkept = () => unkeptWhy;
// The track changed but is not to be kept (a link's track): nothing to say about keeping it.
export function forgetUnkept() {
  unkeptWhy = '';
}

export function keep() {
  const { track, addressExample } = page;
  const was = unkeptWhy;
  unkeptWhy = '';
  try {
    if (track.example) localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, example: track.example }));
    else if (track.bytes.length <= LinkLimit) {
      localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, track: base64url(track.bytes) }));
    } else {
      // Too long (the line about its link says so): no earlier track comes back in its place.
      localStorage.removeItem(Kept);
    }
    if (was && $('notice').textContent === was) notice('');
  } catch (e) {
    // No storage (turned off, or full): nothing else changes, and no earlier track comes back
    // in its place.
    try {
      localStorage.removeItem(Kept);
    } catch (ignored) {
      // Storage turned off altogether: nothing was kept either.
    }
    if (track.bytes.length <= LinkLimit) {
      unkeptWhy = 'This track cannot be kept for your next visit: the browser\'s storage for this page is full or turned off.';
      notice(unkeptWhy);
    }
  }
}

export function kept() {
  try {
    const value = JSON.parse(localStorage.getItem(Kept) || 'null');
    // The plain address brings the last track back; an example's address does so when it is
    // reloaded, and else opens the example as shipped.
    const opened = performance.getEntriesByType('navigation')[0];
    const reload = opened !== undefined && opened.type === 'reload';
    return value && (!page.addressExample || (reload && value.origin === page.addressExample)) ? value : null;
  } catch (e) {
    return null;
  }
}

// ---- The link: the track, and in Drive mode the mode and the steps driven so far ----

// The parts of the address's hash ("#track=...&mode=drive&moves=..."), as they are written.
export function hashParts() {
  const parts = {};
  for (const part of location.hash.replace(/^#/, '').split('&')) {
    const at = part.indexOf('=');
    if (at > 0) parts[part.slice(0, at)] = part.slice(at + 1);
  }
  return parts;
}

export function updateLink() {
  const { track } = page;
  const link = $('share-link');
  const url = new URL(location.href);
  url.search = '';
  url.hash = '';
  const tooBig = !track.example && track.bytes.length > LinkLimit;
  if (tooBig) {
    link.removeAttribute('href');
    link.setAttribute('aria-disabled', 'true');
    $('copy-link').disabled = true;
    notice(`This track is ${kilobytes(track.bytes.length)}: too long for a link (32 KB at most), so it has none, and it is not kept for your next visit.`);
    return;
  }
  const hash = [];
  if (track.example) url.searchParams.set('example', track.example);
  else hash.push('track=' + base64url(track.bytes));
  const run = page.run;
  if (page.driving) {
    hash.push('mode=drive');
    if (run && run.drive && run.script) hash.push('moves=' + base64url(textBytes(run.script)));
  } else if (page.racing) {
    hash.push('mode=race', 'drivers=' + encodeURIComponent(raceDrivers()), 'seed=' + encodeURIComponent(raceSeed()));
    if (run && run.race && run.script) hash.push('moves=' + base64url(textBytes(run.script)));
  }
  url.hash = hash.join('&');
  link.href = url.href;
  link.removeAttribute('aria-disabled');
  $('copy-link').disabled = false;
}

export async function copyLink() {
  const href = $('share-link').href;
  try {
    await navigator.clipboard.writeText(href);
    const what = /[#&]mode=race/.test(href) ? ' and this race' : /[#&]moves=/.test(href) ? ' and this drive' : '';
    notice(`The link to this track${what} is copied.`);
  } catch (e) {
    notice('The link cannot be copied here: use "Link to this track" instead.');
  }
}

// ---- The best finished drive on each track, by the track's bytes ----

const Best = 'gridrace.best';

// The track's bytes as a short key: their length and two 32-bit FNV-1a hashes of them.
function trackKey(bytes) {
  let a = 0x811c9dc5, b = 0x01000193 ^ bytes.length;
  for (const byte of bytes) {
    a = Math.imul(a ^ byte, 0x01000193) >>> 0;
    b = Math.imul(b ^ byte, 0x5bd1e995) >>> 0;
  }
  return `${bytes.length}:${a.toString(16)}:${b.toString(16)}`;
}

function bests() {
  try {
    return JSON.parse(localStorage.getItem(Best) || '{}') || {};
  } catch (e) {
    return {};
  }
}

// {moves, crashes, exact, steps} of the best drive kept for `bytes`, or null.
export function bestDrive(bytes) {
  return bests()[trackKey(bytes)] || null;
}

// Keeps `drive` when it is the first for `bytes`, or takes fewer moves than the best, or as many
// with fewer crashes. True when it was kept.
export function keepBest(bytes, drive) {
  const all = bests();
  const key = trackKey(bytes);
  const best = all[key];
  if (best && (best.moves < drive.moves || (best.moves === drive.moves && best.crashes <= drive.crashes))) return false;
  all[key] = drive;
  try {
    localStorage.setItem(Best, JSON.stringify(all));
  } catch (e) {
    return false; // no storage: nothing is kept
  }
  return true;
}
