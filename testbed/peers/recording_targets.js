#!/usr/bin/env node
// The shipped recording's targets for one replay (no ground truth; the
// sensors at rest are the reference): tilt against the accelerometer over
// all rests (RMS), the learned gyroscope bias against the resting rate
// (largest difference on any axis over the whole replay), and the heading
// against the compass at each rest in the undisturbed field (mean over the
// rest; the largest magnitude). Prints one line per replay.
// Usage: node recording_targets.js RECORDING REPLAY.csv [REPLAY.csv ...]
'use strict';

const { readRecording, readReplay, replayMatrixAt, sensorAttitude, restSegments } = require('./recording');
const { matrixToEuler, wrapDeg } = require('./peer_frames');

const DEG = 180 / Math.PI;
// As the recording report: a rest's field is undisturbed within 3 % and 1.5 deg of the first rest's.
const STRENGTH_TOLERANCE = 0.03;
const DIP_TOLERANCE_DEG = 1.5;

const [recording, ...replays] = process.argv.slice(2);
if (!replays.length) {
  console.error('usage: node recording_targets.js RECORDING REPLAY.csv [REPLAY.csv ...]');
  process.exit(2);
}
const rec = readRecording(recording);
const sensors = rec.map(sensorAttitude);
const rests = restSegments(rec);
const mean = (from, to, f) => { let s = 0; for (let i = from; i < to; ++i) s += f(i); return s / (to - from); };
const fields = rests.map((r) => ({ strength: mean(r.from, r.to, (i) => sensors[i].strength), dip: mean(r.from, r.to, (i) => sensors[i].dip) }));
const undisturbed = fields.map((f) => Math.abs(f.strength / fields[0].strength - 1) <= STRENGTH_TOLERANCE &&
  Math.abs(f.dip - fields[0].dip) <= DIP_TOLERANCE_DEG);
const restRate = [0, 1, 2].map((k) => {
  let s = 0, n = 0;
  for (const r of rests) for (let i = r.from; i < r.to; ++i, ++n) s += rec[i].gyro[k];
  return s / n;
});
const down = (m) => [m[2][0], m[2][1], m[2][2]];
const angle = (u, v) => Math.atan2(Math.hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]),
  u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);

for (const file of replays) {
  const replay = readReplay(file);
  let sq = 0, n = 0;
  const headings = [];
  rests.forEach((r, k) => {
    let h = 0;
    for (let i = r.from; i < r.to; ++i) {
      const m = replayMatrixAt(replay, rec[i].t);
      const t = angle(down(m), sensors[i].down) * DEG;
      sq += t * t;
      ++n;
      h += wrapDeg((matrixToEuler(m).yaw - sensors[i].heading) * DEG);
    }
    if (undisturbed[k]) headings.push(h / (r.to - r.from));
  });
  let bias = 0;
  for (const s of replay) for (let k = 0; k < 3; ++k) bias = Math.max(bias, Math.abs(s.bias[k] - restRate[k]));
  const worstHeading = Math.max(...headings.map(Math.abs));
  console.log(`${file}: tilt ${Math.sqrt(sq / n).toFixed(2)} deg RMS at rest; bias within ${bias.toFixed(3)} deg/s of the resting rate; ` +
    `heading at ${headings.length} undisturbed rests ${headings.map((h) => (h >= 0 ? '+' : '') + h.toFixed(1)).join(' ')} (worst ${worstHeading.toFixed(1)}) deg`);
}
