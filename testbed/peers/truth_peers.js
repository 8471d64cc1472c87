#!/usr/bin/env node
// The Madgwick and Mahony filters of npm ahrs on a trial of data/broad (the
// log as logged: z up, 286 samples/s, initialised from the first sample),
// written as truth_error.py --format quat reads them: t,qw,qx,qy,qz, the
// sensor-to-ENU quaternion. The package's earth frame is north-west-up
// (x along the field's horizontal part, z up): ENU is it turned 90 deg
// about z.
// Usage: node truth_peers.js LOG.csv OUT_PREFIX [madgwick:BETA|mahony:KP,KI ...]
// writes OUT_PREFIX.NAME.csv per filter (NAME as given, ':' and ',' as '_').
'use strict';

const fs = require('fs');
const AHRS = require('ahrs');

const DEG = 180 / Math.PI;
const [log, prefix, ...filters] = process.argv.slice(2);
if (!prefix || !filters.length) {
  console.error('usage: node truth_peers.js LOG.csv OUT_PREFIX madgwick:BETA|mahony:KP,KI ...');
  process.exit(2);
}
const rows = fs.readFileSync(log, 'utf8').split(/\r?\n/).slice(1).filter((l) => l.trim() !== '').map((l) => l.split(',').map(Number));
const dt0 = rows[1][0] - rows[0][0];
const H = Math.SQRT1_2;  // 90 deg about z: (cos 45, 0, 0, sin 45)
for (const choice of filters) {
  const [kind, value] = choice.split(':');
  const numbers = (value || '').split(',').map(Number);
  const settings = kind === 'madgwick' ? { algorithm: 'Madgwick', beta: numbers[0] }
    : kind === 'mahony' ? { algorithm: 'Mahony', kp: numbers[0], ki: numbers[1] || 0 } : null;
  if (!settings || numbers.some((x) => !Number.isFinite(x))) {
    console.error(`truth_peers: expected madgwick:BETA or mahony:KP,KI, got ${choice}`);
    process.exit(2);
  }
  const f = new AHRS({ sampleInterval: dt0 * 1000, doInitialisation: true, ...settings });
  const out = ['t,qw,qx,qy,qz'];
  for (let n = 0; n < rows.length; ++n) {
    const v = rows[n];
    const dt = n > 0 ? v[0] - rows[n - 1][0] : dt0;
    f.update(v[1] / DEG, v[2] / DEG, v[3] / DEG, v[4], v[5], v[6], v[7], v[8], v[9], dt);
    const q = f.getQuaternion();
    // q_ENU = qz(90) * q_NWU
    out.push([v[0], H * (q.w - q.z), H * (q.x - q.y), H * (q.y + q.x), H * (q.z + q.w)].map((x) => x.toPrecision(10)).join(','));
  }
  fs.writeFileSync(`${prefix}.${choice.replace(/[:,]/g, '_')}.csv`, out.join('\n') + '\n');
}
