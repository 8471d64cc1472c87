#!/usr/bin/env node
// Checks of the real-recording report: the axes of every filter agree with
// the sensors in the recording's first rest, the magnetic disturbance at rest
// is found, and the two calc_options settings behave there as documented
// (15 follows the compass, 7 holds the heading).
// Usage: node recording_check.js ORVO_REPLAY RECORDING WORK_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { analyse, firstRestDip } = require('./recording');
const { wrapDeg, matrixToEuler } = require('./peer_frames');

const [replayBin, recording, work] = process.argv.slice(2);
if (!work) {
  console.error('usage: node recording_check.js ORVO_REPLAY RECORDING WORK_DIR');
  process.exit(2);
}
fs.mkdirSync(work, { recursive: true });
const dip = firstRestDip(recording);
const replays = ['15', '7'].map((options) => {
  const file = path.join(work, `real_1023_${options}.csv`);
  execFileSync(replayBin, ['--quiet', '--defaults', 'exact', '--signs', '1,-1,-1', '--mode', '1023', '--options', options,
    '--inclination', dip.toFixed(1), recording, file]);
  return { label: `1023/${options}`, file };
});
const a = analyse(recording, replays, { beta: 0.1, kp: 0.5, ki: 0.5 });

const DEG = 180 / Math.PI;
const failures = [];
const expect = (ok, text) => { if (!ok) failures.push(text); };
const heading = (m) => matrixToEuler(m).yaw;
const down = (m) => [m[2][0], m[2][1], m[2][2]];
const angle = (u, v) => Math.acos(Math.max(-1, Math.min(1, (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) /
  (Math.hypot(...u) * Math.hypot(...v))))) * DEG;

expect(a.segments.length >= 4, `${a.segments.length} rests found, expected at least 4`);
expect(dip > 60 && dip < 80, `first rest's dip ${dip.toFixed(1)} deg, expected 60 to 80`);
// Axes: in the first rest (after the start) every filter sits where the sensors say.
const first = a.segments[0];
for (const f of a.filters) {
  let tilt = 0, head = 0, n = 0;
  for (let i = first.from + 200; i < first.to; ++i, ++n) {
    tilt += angle(down(f.m[i]), a.sensors[i].down);
    head += Math.abs(wrapDeg((heading(f.m[i]) - a.sensors[i].heading) * DEG));
  }
  expect(tilt / n < 2, `${f.name}: mean tilt off the accelerometer ${(tilt / n).toFixed(2)} deg in the first rest`);
  expect(head / n < 3, `${f.name}: mean heading off the compass ${(head / n).toFixed(2)} deg in the first rest`);
}
// The disturbance at rest, and the two settings in it.
const d = a.disturbance;
expect(d !== null, 'no magnetic disturbance at rest found');
if (d) {
  const t = a.rec[d.from].t;
  expect(t > 99 && t < 102, `disturbance found at ${t.toFixed(2)} s, expected near 100.4 s`);
  expect(d.swing > 100, `compass swing ${d.swing.toFixed(1)} deg, expected above 100`);
  const change = (f) => Math.abs(wrapDeg((heading(f.m[d.to + 50]) - heading(f.m[d.from - 50])) * DEG));
  const [follows, holds] = a.filters;
  expect(change(follows) > 100, `${follows.name}: heading moved ${change(follows).toFixed(1)} deg, expected to follow the compass`);
  expect(change(holds) < 2, `${holds.name}: heading moved ${change(holds).toFixed(1)} deg, expected to hold`);
}
if (failures.length) {
  for (const f of failures) console.log(`FAIL ${f}`);
  process.exit(1);
}
console.log(`recording checks pass: ${a.segments.length} rests, dip ${dip.toFixed(1)} deg, disturbance at ${a.rec[d.from].t.toFixed(2)} s`);
