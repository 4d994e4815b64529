// The exact route's time per track against the faster of the bit-set search before it and the
// plain search, from the JSON output of search_bench:
//
//   build-bench/bench/search_bench --benchmark_filter='^Exact(BitSet|Plain)?/' \
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
//       --benchmark_out=exact.json --benchmark_out_format=json
//   node bench/exact_ratios.mjs exact.json
//
// Per track the medians (or, without repetitions, the single runs) of Exact/, ExactBitSet/ and
// ExactPlain/, the ratios Exact / BitSet, Exact / Plain and Exact / the faster of the two; then
// the median and the largest of that last ratio over the tracks, as a Markdown table.
import { readFileSync } from 'node:fs';

const file = process.argv[2];
if (!file) {
  console.error('usage: node bench/exact_ratios.mjs RESULTS.json');
  process.exit(2);
}
// The library writes NaN and inf for counters without a value (a standard deviation of one
// run), which JSON has no word for.
const text = readFileSync(file, 'utf8').replace(/-?\b(NaN|inf|Infinity)\b/g, 'null');
const { benchmarks } = JSON.parse(text);
const kinds = { 'Exact/': 'exact', 'ExactBitSet/': 'bitset', 'ExactPlain/': 'plain' };
const tracks = new Map();
for (const b of benchmarks) {
  if (b.aggregate_name && b.aggregate_name !== 'median') {
    continue;
  }
  const name = b.run_name ?? b.name;
  const prefix = Object.keys(kinds).find((p) => name.startsWith(p));
  if (!prefix) {
    continue;
  }
  const track = name.slice(prefix.length);
  const ns = b.real_time * { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[b.time_unit];
  if (!tracks.has(track)) {
    tracks.set(track, {});
  }
  tracks.get(track)[kinds[prefix]] = ns;
}

const time = (ns) =>
  ns >= 1e6 ? `${(ns / 1e6).toFixed(2)} ms` : ns >= 1e3 ? `${(ns / 1e3).toFixed(1)} µs` : `${ns.toFixed(0)} ns`;
const rows = [...tracks].filter(([, t]) => t.exact && t.bitset && t.plain);
console.log('| Track | Exact | BitSet | Plain | / BitSet | / Plain | / faster |');
console.log('|---|---:|---:|---:|---:|---:|---:|');
const best = [];
for (const [track, t] of rows) {
  const ratio = t.exact / Math.min(t.bitset, t.plain);
  best.push(ratio);
  console.log(
    `| ${track} | ${time(t.exact)} | ${time(t.bitset)} | ${time(t.plain)} | ` +
      `${(t.exact / t.bitset).toFixed(2)} | ${(t.exact / t.plain).toFixed(2)} | ${ratio.toFixed(2)} |`,
  );
}
best.sort((a, b) => a - b);
const n = best.length;
const median = n === 0 ? NaN : n % 2 ? best[(n - 1) / 2] : (best[n / 2 - 1] + best[n / 2]) / 2;
console.log(`\n${n} tracks: / faster median ${median.toFixed(2)}, largest ${best[n - 1]?.toFixed(2)}`);
