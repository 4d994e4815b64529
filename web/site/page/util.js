// Small helpers of the page: its elements, bytes as text and back, base64url, counts in words.

export const $ = (id) => document.getElementById(id);

// Bytes as text, one character per byte, and back: what a file holds survives the editor.
export function latin1(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

export function textBytes(text) {
  const bytes = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 256) bytes.push(code);
    else bytes.push(...new TextEncoder().encode(ch));
  }
  return new Uint8Array(bytes);
}

// A textarea keeps LF alone: the program wants CR LF.
export const crlf = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');

export const base64url = (bytes) =>
  btoa(latin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// The bytes of base64url text, with or without its "=" padding; null when it is not that.
export function fromBase64url(text) {
  let plain = text;
  try {
    plain = decodeURIComponent(text);
  } catch (e) {
    return null;
  }
  const digits = plain.replace(/={1,2}$/, '');
  if (!/^[A-Za-z0-9_-]*$/.test(digits) || digits.length % 4 === 1) return null;
  if (digits.length !== plain.length && plain.length % 4 !== 0) return null;
  try {
    return Uint8Array.from(atob(digits.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));
  } catch (e) {
    return null;
  }
}

export const kilobytes = (n) => (n / 1024).toFixed(n < 10240 ? 1 : 0) + ' KB';

// The lines of a track as the program reads them, without the empty one after the last end.
export function trackLines(bytes) {
  const lines = latin1(bytes).split(/\r\n|\r|\n/);
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The track's rows and columns as the program counts them: lines, and the first line's length.
export function trackSize(bytes) {
  const lines = trackLines(bytes);
  return { rows: lines.length, cols: lines.length ? lines[0].length : 0 };
}

export const moveWord = (n) => (n === 1 ? '1 move' : n + ' moves');
export const routeMoves = (bytes) => (latin1(bytes).match(/\r\n/g) || []).length;
