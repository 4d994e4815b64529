// What the page keeps and shares: the last track in localStorage, and the link to the track.
import { LinkLimit, page } from './state.js';
import { notice } from './status.js';
import { $, base64url, kilobytes } from './util.js';

const Kept = 'gridrace.track';

export function keep() {
  const { track, addressExample } = page;
  try {
    if (track.example) localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, example: track.example }));
    else if (track.bytes.length <= LinkLimit) {
      localStorage.setItem(Kept, JSON.stringify({ origin: addressExample, track: base64url(track.bytes) }));
    }
  } catch (e) {
    // No storage (a private window, a full one): the track is not kept, nothing else changes.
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
    notice(`This track is ${kilobytes(track.bytes.length)}: too long for a link (32 KB at most), so it has none.`);
    return;
  }
  if (track.example) url.searchParams.set('example', track.example);
  else url.hash = 'track=' + base64url(track.bytes);
  link.href = url.href;
  link.removeAttribute('aria-disabled');
  $('copy-link').disabled = false;
}

export async function copyLink() {
  const href = $('share-link').href;
  try {
    await navigator.clipboard.writeText(href);
    notice('The link to this track is copied.');
  } catch (e) {
    notice('The link cannot be copied here: use "Link to this track" instead.');
  }
}
