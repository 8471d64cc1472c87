// The shipped real recording (data/sensor_data.csv: 100 Hz, z up, no ground
// truth): Orvomath's replays (orvo_replay CSVs) beside the Madgwick and Mahony
// filters of npm ahrs on the same samples, every filter checked against the
// sensors themselves while the device rests, and the events that tell the
// filters apart (fast turns, a magnetic disturbance at rest, the learned
// gyroscope bias). Prints Markdown.
//
// Axes: the recording's sensor frame is the package's own (z up, level
// accelerometer +1 g), so the peers get the logged values as they are; in
// the rig's axes (x forward, y right, z down) every vector is C v with
// C = diag(1, -1, -1), the same half turn orvo_replay --signs 1,-1,-1 makes,
// and the peers' rotation is C R' C (run_peers.js).
'use strict';

const fs = require('fs');
const AHRS = require('ahrs');
const { eulerToMatrix, matrixToEuler, quaternionToMatrix, fromPeerAxes, angleBetween, wrapDeg } = require('./peer_frames');

const DEG = 180 / Math.PI;
const FLIP = [1, -1, -1];

// Rest: every gyroscope reading within +-REST_HALF_WINDOW_S below
// REST_RATE_DPS (vector length), for at least REST_MIN_S.
const REST_RATE_DPS = 2.0;
const REST_HALF_WINDOW_S = 0.5;
const REST_MIN_S = 2.0;
// The field of a rest counts as undisturbed when its strength is within 3 %
// and its dip within 1.5 deg of the first rest's.
const FIELD_STRENGTH_TOLERANCE = 0.03;
const FIELD_DIP_TOLERANCE_DEG = 1.5;
// A turn about z counts as fast above this rate.
const FAST_TURN_DPS = 130;
// Agreement is taken after the filters have settled from their start.
const SETTLE_S = 1.0;

function readNumbers(file, minColumns) {
  const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/).filter((l) => l.trim() !== '');
  if (lines.length < 2) throw new Error(`${file}: no data rows`);
  const header = lines[0].split(',').map((s) => s.trim());
  const rows = [];
  for (let n = 1; n < lines.length; ++n) {
    const v = lines[n].split(',').map(Number);
    if (v.length < minColumns || v.some((x) => !Number.isFinite(x))) {
      throw new Error(`${file} line ${n + 1}: expected ${minColumns} numbers`);
    }
    rows.push(v);
  }
  return { header, rows };
}

// Recording rows in the rig's axes: gyroscope deg/s, accelerometer g, field uT.
function readRecording(file) {
  const { rows } = readNumbers(file, 10);
  return rows.map((v) => ({
    t: v[0],
    raw: v,
    gyro: [0, 1, 2].map((k) => FLIP[k] * v[1 + k]),
    acc: [0, 1, 2].map((k) => FLIP[k] * v[4 + k]),
    mag: [0, 1, 2].map((k) => FLIP[k] * v[7 + k]),
  }));
}

// An orvo_replay CSV: time, roll, pitch, yaw (deg) and the learned bias (deg/s).
function readReplay(file) {
  const { header, rows } = readNumbers(file, 11);
  const col = (name) => {
    const k = header.indexOf(name);
    if (k < 0) throw new Error(`${file} line 1: no column ${name}`);
    return k;
  };
  const c = ['time_s', 'roll_deg', 'pitch_deg', 'yaw_deg', 'gyro_bias_x_dps', 'gyro_bias_y_dps', 'gyro_bias_z_dps'].map(col);
  return rows.map((v) => ({ t: v[c[0]], roll: v[c[1]], pitch: v[c[2]], yaw: v[c[3]], bias: [v[c[4]], v[c[5]], v[c[6]]] }));
}

const norm = (v) => Math.hypot(v[0], v[1], v[2]);
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const scale = (v, s) => v.map((x) => x * s);
const angleOf = (a, b) => Math.atan2(norm(cross(a, b)), dot(a, b));

// The replay's attitude at time t, linearly between its 125 Hz samples
// (angles interpolated along the shorter way), as a rotation matrix.
function replayMatrixAt(replay, t) {
  const dt = replay.length > 1 ? replay[1].t - replay[0].t : 0.008;
  const x = (t - replay[0].t) / dt;
  const i = Math.max(0, Math.min(replay.length - 2, Math.floor(x)));
  const f = Math.max(0, Math.min(1, x - i));
  const a = replay[i], b = replay[i + 1];
  const lerp = (p, q) => p + f * wrapDeg(q - p);
  return eulerToMatrix(lerp(a.yaw, b.yaw) / DEG, lerp(a.pitch, b.pitch) / DEG, lerp(a.roll, b.roll) / DEG);
}

// The peers: the gains given (those of the simulated runs) and the package's
// documented defaults (beta 0.4; kp 0.5, ki 0).
function peerSettings(opt) {
  return [
    { name: `Madgwick (beta ${opt.beta})`, algorithm: 'Madgwick', beta: opt.beta },
    { name: `Mahony (kp ${opt.kp}, ki ${opt.ki})`, algorithm: 'Mahony', kp: opt.kp, ki: opt.ki },
    { name: 'Madgwick (beta 0.4)', algorithm: 'Madgwick', beta: 0.4 },
    { name: 'Mahony (kp 0.5, ki 0)', algorithm: 'Mahony', kp: 0.5, ki: 0 },
  ].filter((p, i, all) => all.findIndex((q) => q.name === p.name) === i);
}

// Each peer's rotation after every recording row, initialised from the first.
function runPeers(rec, opt) {
  const dt0 = rec[1].t - rec[0].t;
  return peerSettings(opt).map((p) => {
    const filter = new AHRS({ sampleInterval: dt0 * 1000, doInitialisation: true, ...p });
    const m = [];
    for (let n = 0; n < rec.length; ++n) {
      const v = rec[n].raw;
      const dt = n > 0 ? rec[n].t - rec[n - 1].t : dt0;
      filter.update(v[1] / DEG, v[2] / DEG, v[3] / DEG, v[4], v[5], v[6], v[7], v[8], v[9], dt);
      m.push(fromPeerAxes(quaternionToMatrix(filter.getQuaternion())));
    }
    return { name: p.name, m };
  });
}

// World down in body axes as the accelerometer senses it at rest, and the
// heading of body x from the field tilt-compensated with that down (radians;
// world x along the field's horizontal part, as Orvomath's heading).
function sensorAttitude(row) {
  const down = scale(row.acc, -1 / norm(row.acc));
  const east = cross(down, row.mag);
  const e = scale(east, 1 / norm(east));
  const north = cross(e, down);
  return {
    down,
    heading: Math.atan2(e[0], north[0]),
    dip: Math.asin(dot(down, row.mag) / norm(row.mag)) * DEG,
    strength: norm(row.mag),
  };
}

// World down in body axes from a body-to-world rotation: R^T e_z.
const bodyDown = (m) => [m[2][0], m[2][1], m[2][2]];
const headingOf = (m) => matrixToEuler(m).yaw;

function restSegments(rec) {
  const rate = rec.map((r) => norm(r.gyro));
  const dt = rec[1].t - rec[0].t;
  const w = Math.round(REST_HALF_WINDOW_S / dt);
  const still = rate.map((_, i) => {
    for (let k = Math.max(0, i - w); k <= Math.min(rate.length - 1, i + w); ++k) if (rate[k] >= REST_RATE_DPS) return false;
    return true;
  });
  const segments = [];
  for (let i = 0; i < rec.length;) {
    if (!still[i]) { ++i; continue; }
    let j = i;
    while (j < rec.length && still[j]) ++j;
    if (rec[j - 1].t - rec[i].t >= REST_MIN_S) segments.push({ from: i, to: j });
    i = j;
  }
  return segments;
}

class Stat {
  constructor() { this.n = 0; this.sq = 0; this.sum = 0; this.max = 0; }
  add(x) { ++this.n; this.sq += x * x; this.sum += x; this.max = Math.max(this.max, Math.abs(x)); }
  rms() { return Math.sqrt(this.sq / this.n); }
  mean() { return this.sum / this.n; }
  text() { return this.n ? `${this.rms().toFixed(2)} / ${this.max.toFixed(2)}` : '-'; }
}

const f1 = (x) => x.toFixed(1);
const f2 = (x) => x.toFixed(2);
const signed = (x, d = 1) => (x >= 0 ? '+' : '') + x.toFixed(d);

function analyse(recFile, replays, opt) {
  const rec = readRecording(recFile);
  const peers = runPeers(rec, opt);
  const filters = [];
  for (const { label, file } of replays) {
    const replay = readReplay(file);
    filters.push({ name: label, orvo: true, replay, m: rec.map((r) => replayMatrixAt(replay, r.t)) });
  }
  filters.push(...peers);
  const sensors = rec.map(sensorAttitude);
  const segments = restSegments(rec);
  const ref = segments.length ? segments[0] : null;
  const fieldOf = (s) => {
    const strength = new Stat(), dip = new Stat();
    for (let i = s.from; i < s.to; ++i) { strength.add(sensors[i].strength); dip.add(sensors[i].dip); }
    return { strength: strength.mean(), dip: dip.mean() };
  };
  const refField = ref ? fieldOf(ref) : null;
  for (const s of segments) {
    s.field = fieldOf(s);
    s.undisturbed = Math.abs(s.field.strength / refField.strength - 1) <= FIELD_STRENGTH_TOLERANCE &&
      Math.abs(s.field.dip - refField.dip) <= FIELD_DIP_TOLERANCE_DEG;
    // The fastest turn about z since the previous rest.
    const prev = segments[segments.indexOf(s) - 1];
    let zmax = 0;
    for (let i = prev ? prev.to : 0; i < s.from; ++i) zmax = Math.max(zmax, Math.abs(rec[i].gyro[2]));
    s.zmaxBefore = zmax;
  }
  const disturbance = findDisturbance(rec, sensors, segments);
  return { rec, filters, sensors, segments, refField, disturbance };
}

function printAgreement(a) {
  const { rec, filters } = a;
  console.log('Agreement between filters over the whole recording (after its first second), RMS / max (degrees):');
  console.log('tilt is the angle between the two filters\' vertical, heading the difference of their Euler headings,');
  const d = a.disturbance;
  const outside = (i) => !d || i < d.from || i >= d.until;
  console.log('total the angle of the rotation between their attitudes' + (d ? `; "heading outside" leaves out ${f1(rec[d.from].t)}–${f1(rec[Math.min(d.until, rec.length - 1)].t)} s,` : '.'));
  if (d) console.log('from the magnetic disturbance below to the next rest in the undisturbed field.');
  console.log();
  console.log('| filter | against | tilt | heading | heading outside | total |');
  console.log('|---|---|---:|---:|---:|---:|');
  const pairs = [];
  const peers = filters.filter((f) => !f.orvo);
  for (const f of filters.filter((x) => x.orvo)) for (const p of peers) pairs.push([f, p]);
  for (let j = 1; j < peers.length; ++j) pairs.push([peers[0], peers[j]]);
  for (const [f, p] of pairs) {
    const tilt = new Stat(), heading = new Stat(), headingOutside = new Stat(), total = new Stat();
    for (let i = 0; i < rec.length; ++i) {
      if (rec[i].t < rec[0].t + SETTLE_S) continue;
      tilt.add(angleOf(bodyDown(f.m[i]), bodyDown(p.m[i])) * DEG);
      const h = wrapDeg((headingOf(f.m[i]) - headingOf(p.m[i])) * DEG);
      heading.add(h);
      if (outside(i)) headingOutside.add(h);
      total.add(angleBetween(f.m[i], p.m[i]) * DEG);
    }
    console.log(`| ${f.name} | ${p.name} | ${tilt.text()} | ${heading.text()} | ${headingOutside.text()} | ${total.text()} |`);
  }
}

function printRestChecks(a) {
  const { filters, sensors, segments, refField } = a;
  console.log(`Against the sensors while the device rests (every gyroscope reading within ±${REST_HALF_WINDOW_S} s below ${REST_RATE_DPS} °/s,`);
  console.log(`for ${REST_MIN_S} s at least): tilt is the angle between the filter's vertical and the accelerometer's, heading the`);
  console.log('difference from the compass (the field tilt-compensated with the accelerometer), over the rests whose field');
  console.log(`is the first rest's (strength within ${FIELD_STRENGTH_TOLERANCE * 100} %, dip within ${FIELD_DIP_TOLERANCE_DEG}°: ${f1(refField.strength)} µT, dip ${f1(refField.dip)}°). RMS / max (degrees):`);
  console.log();
  console.log('| filter | tilt, all rests | heading, undisturbed rests |');
  console.log('|---|---:|---:|');
  for (const f of filters) {
    const tilt = new Stat(), heading = new Stat();
    for (const s of segments) {
      for (let i = s.from; i < s.to; ++i) {
        tilt.add(angleOf(bodyDown(f.m[i]), sensors[i].down) * DEG);
        if (s.undisturbed) heading.add(wrapDeg((headingOf(f.m[i]) - sensors[i].heading) * DEG));
      }
    }
    console.log(`| ${f.name} | ${tilt.text()} | ${heading.text()} |`);
  }
  console.log();
  console.log('Each rest: the field, the fastest turn about z since the previous rest, the compass heading, and each filter\'s');
  console.log('heading minus the compass, mean over the rest\'s first second → mean over its last second (degrees):');
  console.log();
  console.log(`| rest (s) | field µT, dip | fastest z turn before (°/s) | compass | ${filters.map((f) => f.name).join(' | ')} |`);
  console.log(`|---|---|---:|---:|${filters.map(() => '---:').join('|')}|`);
  for (const s of segments) {
    const compass = new Stat();
    for (let i = s.from; i < s.to; ++i) compass.add(wrapDeg((sensors[i].heading - sensors[s.from].heading) * DEG));
    const compassMean = wrapDeg(sensors[s.from].heading * DEG + compass.mean());
    const rec = a.rec;
    const second = Math.round(1 / (rec[1].t - rec[0].t));
    const meanDiff = (f, from, to) => {
      const d = new Stat();
      for (let i = from; i < to; ++i) d.add(wrapDeg((headingOf(f.m[i]) - sensors[i].heading) * DEG));
      return d.mean();
    };
    const cells = filters.map((f) => `${signed(meanDiff(f, s.from, s.from + second))} → ${signed(meanDiff(f, s.to - second, s.to))}`);
    const note = s.undisturbed ? '' : ' (field changed)';
    console.log(`| ${f1(rec[s.from].t)}–${f1(rec[s.to - 1].t)} | ${f1(s.field.strength)}, ${f1(s.field.dip)}°${note} | ${f1(s.zmaxBefore)} | ${f1(compassMean)} | ${cells.join(' | ')} |`);
  }
}

// The 0.3 s in which the compass heading moves most while every gyroscope
// axis reads below 0.5 deg/s; it lasts (until) to the start of the next rest
// with the undisturbed field. Null when the compass never moves by 20 deg so.
function findDisturbance(rec, sensors, segments) {
  const dt = rec[1].t - rec[0].t;
  const w = Math.round(0.3 / dt);
  const quiet = (i) => rec[i].gyro.every((x) => Math.abs(x) < 0.5);
  let best = null;
  for (let i = 0, run = 0; i < rec.length; ++i) {
    run = quiet(i) ? run + 1 : 0;
    if (run <= w) continue;
    const swing = Math.abs(wrapDeg((sensors[i].heading - sensors[i - w].heading) * DEG));
    if (!best || swing > best.swing) best = { from: i - w, to: i, swing };
  }
  if (!best || best.swing < 20) return null;
  const next = segments.find((s) => s.undisturbed && s.from > best.to);
  best.until = next ? next.from : rec.length;
  return best;
}

// How each filter's heading moves around the disturbance.
function printDisturbance(a) {
  const { rec, filters, sensors } = a;
  if (!a.disturbance) return;
  const dt = rec[1].t - rec[0].t;
  const w = Math.round(0.3 / dt);
  const { from, to } = a.disturbance;
  let gyroMax = 0;
  for (let i = from; i <= to; ++i) gyroMax = Math.max(gyroMax, ...rec[i].gyro.map(Math.abs));
  const around = Math.round(0.5 / dt);
  const lo = Math.max(0, from - around), hi = Math.min(rec.length - 1, to + around);
  const later = Math.min(rec.length - 1, to + Math.round(10 / dt));
  const compass = (i) => sensors[i].heading * DEG;
  console.log(`Magnetic disturbance at rest: from ${f2(rec[from].t)} to ${f2(rec[to].t)} s the compass heading moves by`);
  console.log(`${signed(wrapDeg(compass(to) - compass(from)))}° (field ${f1(sensors[from].strength)} → ${f1(sensors[to].strength)} µT) while no gyroscope axis reads more than ${f2(gyroMax)} °/s.`);
  console.log(`Each filter's heading (degrees): its change from ${f2(rec[lo].t)} to ${f2(rec[hi].t)} s, the largest change within any 0.3 s`);
  console.log(`of that span, and its difference from the heading before the disturbance 10 s later (${f1(rec[later].t)} s; compass`);
  console.log(`${signed(wrapDeg(compass(later) - compass(lo)))}):`);
  console.log();
  console.log('| filter | change over the span | largest change in 0.3 s | 10 s later |');
  console.log('|---|---:|---:|---:|');
  for (const f of filters) {
    const h = (i) => headingOf(f.m[i]) * DEG;
    let fast = 0;
    for (let i = lo; i + w <= hi; ++i) fast = Math.max(fast, Math.abs(wrapDeg(h(i + w) - h(i))));
    console.log(`| ${f.name} | ${signed(wrapDeg(h(hi) - h(lo)))} | ${f1(fast)} | ${signed(wrapDeg(h(later) - h(lo)))} |`);
  }
}

function printBias(a) {
  const { rec, filters, segments } = a;
  const orvo = filters.filter((f) => f.orvo);
  if (!orvo.length || !segments.length) return;
  // The recording's own bias: the mean gyroscope reading over all rests.
  const mean = [0, 0, 0];
  let n = 0;
  for (const s of segments) for (let i = s.from; i < s.to; ++i) { for (let k = 0; k < 3; ++k) mean[k] += rec[i].gyro[k]; ++n; }
  const trueBias = mean.map((x) => x / n);
  const restMax = segments.map((s) => {
    const m = [0, 0, 0];
    for (let i = s.from; i < s.to; ++i) for (let k = 0; k < 3; ++k) m[k] += rec[i].gyro[k] / (s.to - s.from);
    return Math.max(...m.map(Math.abs));
  });
  console.log(`Gyroscope bias (°/s, rig axes x, y, z): the mean reading over all rests is ${trueBias.map((x) => signed(x, 3)).join(', ')}`);
  console.log(`(the largest axis mean of any single rest: ${Math.max(...restMax).toFixed(3)}); the bias each replay learns while resting, largest`);
  console.log('magnitude over the replay and at its end:');
  console.log();
  console.log('| filter | largest x | largest y | largest z | at the end x, y, z |');
  console.log('|---|---:|---:|---:|---:|');
  for (const f of orvo) {
    const big = [0, 1, 2].map((k) => f.replay.reduce((m, r) => (Math.abs(r.bias[k]) > Math.abs(m) ? r.bias[k] : m), 0));
    const last = f.replay[f.replay.length - 1].bias;
    console.log(`| ${f.name} | ${big.map((x) => signed(x, 3)).join(' | ')} | ${last.map((x) => signed(x, 3)).join(', ')} |`);
  }
}

function main(recFile, replays, opt) {
  const a = analyse(recFile, replays, opt);
  const rec = a.rec;
  console.log(`${recFile}: ${rec.length} rows, ${f2(rec[rec.length - 1].t - rec[0].t)} s; ${a.segments.length} rests found; the replays at 125 samples/s`);
  console.log('(orvo_replay --signs 1,-1,-1, resampled), the peers on the 100 Hz rows as logged; no ground truth.');
  console.log();
  printAgreement(a);
  console.log();
  printRestChecks(a);
  console.log();
  printDisturbance(a);
  console.log();
  printBias(a);
}

// The field's dip during the recording's first rest (degrees), for
// orvo_replay --inclination.
function firstRestDip(recFile) {
  const rec = readRecording(recFile);
  const s = restSegments(rec)[0];
  if (!s) throw new Error(`${recFile}: no rest of ${REST_MIN_S} s found`);
  let sum = 0;
  for (let i = s.from; i < s.to; ++i) sum += sensorAttitude(rec[i]).dip;
  return sum / (s.to - s.from);
}

module.exports = { main, analyse, readRecording, readReplay, replayMatrixAt, sensorAttitude, restSegments, firstRestDip };
