#!/usr/bin/env node
// Runs the Madgwick and Mahony filters of the npm package `ahrs` on CSVs
// written by rig_export and reports their attitude error against the ground
// truth, beside Orvomath's error on the same samples.
//
// Axes. The rig (and Orvomath): body x forward, y right, z down; world x
// along the field's horizontal part (north), y east, z down; the
// accelerometer reads (0, 0, -1) g when level; R = Rz(yaw) Ry(pitch) Rx(roll)
// takes body to world. The package: z up, level accelerometer (0, 0, +1),
// x north, a quaternion taking sensor to earth axes. A half turn about x,
// C = diag(1, -1, -1), maps one onto the other for body and world alike:
// every sensor vector v goes in as C v, and the filter's rotation R' comes
// back as R = C R' C. C is a proper rotation, so rates stay rates.
'use strict';

const fs = require('fs');
const path = require('path');
const AHRS = require('ahrs');
const { FLIP, eulerToMatrix, matrixToEuler, quaternionToMatrix, fromPeerAxes, angleBetween, wrapDeg } = require('./peer_frames');

const DEG = 180 / Math.PI;

const USAGE = `Usage: node run_peers.js [options] [--motion LABEL] FILE.csv ... [--motion LABEL FILE.csv ...]
Runs Madgwick and Mahony (npm package ahrs) on rig_export CSVs and prints the
RMS and maximum error (degrees) of heading, pitch and bank, beside Orvomath's.
  --gyro driver|cal|true  gyroscope columns fed to the peers (default driver: the
                          rate derived from the raw readings with the nominal zero
                          level, with the drifting bias Orvomath has to learn;
                          cal: true zero level, noise and steps only; true: the
                          noise-free ground-truth rate)
  --beta B                Madgwick beta (default 0.1)
  --kp K, --ki K          Mahony gains (default 0.5, 0.5)
  --no-init               start the peers at the identity quaternion instead of
                          initialising them from the first accelerometer and
                          magnetometer sample
  --motion LABEL          group the files that follow under LABEL (default: file name)
  --estimator LABEL       the orvo_* columns of the files that follow are LABEL's
                          attitude (default Orvomath); the peers run on the files
                          of the first estimator named, every estimator gets its row
  --markdown              print one Markdown table, per group the mean over its files
  --totals                print a Markdown table of the total rotation error only
                          (RMS / max), one column per group, one row per filter
  --no-header             leave out the table's header lines
  --peers-only            leave out the estimators' rows
  --no-peers              leave out the peers (they are not run)
  --json                  print one JSON object per file
  --out FILE              per-sample attitudes of the peers (one input file only)
Real recording (no ground truth; see recording.js):
  --recording FILE        a log as data/sensor_data.csv (time, gyroscope deg/s,
                          accelerometer g, field, z up): the peers run on it and
                          are compared with each --replay and with the sensors at rest
  --replay LABEL=FILE     an orvo_replay --signs 1,-1,-1 output of that recording`;

class UsageError extends Error {}

function parseArgs(argv) {
  const opt = {
    gyro: 'driver', beta: 0.1, kp: 0.5, ki: 0.5, init: true,
    markdown: false, totals: false, header: true, peersOnly: false, noPeers: false, json: false, out: null, files: [],
    recording: null, replays: [],
  };
  let label = null;
  let estimator = 'Orvomath';
  let firstEstimator = null;
  const num = (name, v) => {
    const x = Number(v);
    if (v === undefined || v === '' || !Number.isFinite(x)) throw new UsageError(`${name}: '${v}' is not a number`);
    return x;
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--help') { console.log(USAGE); process.exit(0); }
    else if (a === '--gyro') {
      opt.gyro = value();
      if (!['driver', 'cal', 'true'].includes(opt.gyro)) throw new UsageError(`--gyro: '${opt.gyro}' is not driver, cal or true`);
    } else if (a === '--beta') opt.beta = num(a, value());
    else if (a === '--kp') opt.kp = num(a, value());
    else if (a === '--ki') opt.ki = num(a, value());
    else if (a === '--no-init') opt.init = false;
    else if (a === '--motion') label = value();
    else if (a === '--estimator') estimator = value();
    else if (a === '--markdown') opt.markdown = true;
    else if (a === '--totals') opt.totals = true;
    else if (a === '--no-header') opt.header = false;
    else if (a === '--peers-only') opt.peersOnly = true;
    else if (a === '--no-peers') opt.noPeers = true;
    else if (a === '--json') opt.json = true;
    else if (a === '--out') opt.out = value();
    else if (a === '--recording') opt.recording = value();
    else if (a === '--replay') {
      const v = value();
      const eq = v.indexOf('=');
      if (eq <= 0 || eq === v.length - 1) throw new UsageError(`--replay: '${v}' is not LABEL=FILE`);
      opt.replays.push({ label: v.slice(0, eq), file: v.slice(eq + 1) });
    }
    else if (a.startsWith('--')) throw new UsageError(`unknown option ${a}`);
    else {
      if (firstEstimator === null) firstEstimator = estimator;
      opt.files.push({ file: a, label: label || path.basename(a), estimator, peers: estimator === firstEstimator });
    }
  }
  if (opt.peersOnly && opt.noPeers) throw new UsageError('--peers-only and --no-peers leave nothing');
  if (opt.noPeers) for (const f of opt.files) f.peers = false;
  if (opt.recording && opt.files.length) throw new UsageError('--recording takes no rig_export files');
  if (!opt.recording && opt.replays.length) throw new UsageError('--replay needs --recording');
  if (opt.files.length === 0 && !opt.recording) throw new UsageError('no input file');
  if (opt.out && (opt.files.length !== 1 || opt.noPeers)) throw new UsageError('--out takes exactly one input file and the peers');
  // The package reads 0 as "not set" and falls back to its own default.
  if (!(opt.beta > 0) || !(opt.kp > 0) || opt.ki < 0) throw new UsageError('--beta and --kp must be positive, --ki not negative');
  return opt;
}

const GYRO_COLUMNS = {
  driver: ['gyro_x_rad_s', 'gyro_y_rad_s', 'gyro_z_rad_s'],
  cal: ['gyro_cal_x_rad_s', 'gyro_cal_y_rad_s', 'gyro_cal_z_rad_s'],
  true: ['true_rate_x_rad_s', 'true_rate_y_rad_s', 'true_rate_z_rad_s'],
};
const OTHER_COLUMNS = ['time_s', 'acc_x_g', 'acc_y_g', 'acc_z_g', 'mag_x_uT', 'mag_y_uT', 'mag_z_uT',
  'true_yaw_deg', 'true_pitch_deg', 'true_roll_deg', 'orvo_yaw_deg', 'orvo_pitch_deg', 'orvo_roll_deg'];

// Rows as objects of the needed columns; errors name the file and line.
function readCsv(file, gyro) {
  const text = fs.readFileSync(file, 'utf8');
  const lines = text.split(/\r?\n/);
  if (lines.length && lines[lines.length - 1] === '') lines.pop();
  if (lines.length < 2) throw new Error(`${file}: no data rows`);
  const header = lines[0].split(',').map((s) => s.trim());
  const need = [...OTHER_COLUMNS, ...GYRO_COLUMNS[gyro]];
  const index = {};
  for (const name of need) {
    const k = header.indexOf(name);
    if (k < 0) throw new Error(`${file} line 1: no column ${name}`);
    index[name] = k;
  }
  const rows = [];
  for (let n = 1; n < lines.length; ++n) {
    const fields = lines[n].split(',');
    if (fields.length !== header.length) throw new Error(`${file} line ${n + 1}: expected ${header.length} columns, got ${fields.length}`);
    const row = {};
    for (const name of need) {
      const f = fields[index[name]].trim();
      const v = Number(f);
      if (f === '' || !Number.isFinite(v)) throw new Error(`${file} line ${n + 1}: ${name} '${f}' is not a number`);
      row[name] = v;
    }
    row.gyro = GYRO_COLUMNS[gyro].map((c) => row[c]);
    rows.push(row);
  }
  for (let n = 1; n < rows.length; ++n) {
    if (!(rows[n].time_s > rows[n - 1].time_s)) throw new Error(`${file} line ${n + 2}: time does not rise`);
  }
  return rows;
}

class ErrorStats {
  constructor() { this.n = 0; this.sq = { heading: 0, pitch: 0, bank: 0, total: 0 }; this.max = { heading: 0, pitch: 0, bank: 0, total: 0 }; }
  add(errDeg) {
    ++this.n;
    for (const k of Object.keys(this.sq)) {
      const e = errDeg[k];
      this.sq[k] += e * e;
      if (Math.abs(e) > this.max[k]) this.max[k] = Math.abs(e);
    }
  }
  report() {
    const out = {};
    for (const k of Object.keys(this.sq)) out[k] = { rms: Math.sqrt(this.sq[k] / this.n), max: this.max[k] };
    return out;
  }
}

function makePeers(opt, dt) {
  const common = { sampleInterval: dt * 1000, doInitialisation: opt.init };
  return {
    madgwick: new AHRS({ ...common, algorithm: 'Madgwick', beta: opt.beta }),
    mahony: new AHRS({ ...common, algorithm: 'Mahony', kp: opt.kp, ki: opt.ki }),
  };
}

const FILTERS = ['orvomath', 'madgwick', 'mahony'];

// The error of the file's own estimator (its orvo_* columns) and, with withPeers, of the peers.
function runFile(file, opt, withPeers = true) {
  const rows = readCsv(file, opt.gyro);
  const dt0 = rows.length > 1 ? rows[1].time_s - rows[0].time_s : 1 / 125;
  const peers = withPeers ? makePeers(opt, dt0) : null;
  const run = withPeers ? FILTERS : ['orvomath'];
  const stats = {};
  for (const name of run) stats[name] = new ErrorStats();
  const samples = [];
  for (let n = 0; n < rows.length; ++n) {
    const r = rows[n];
    const dt = n > 0 ? r.time_s - rows[n - 1].time_s : dt0;
    const g = r.gyro;
    const args = [
      FLIP[0] * g[0], FLIP[1] * g[1], FLIP[2] * g[2],
      FLIP[0] * r.acc_x_g, FLIP[1] * r.acc_y_g, FLIP[2] * r.acc_z_g,
      FLIP[0] * r.mag_x_uT, FLIP[1] * r.mag_y_uT, FLIP[2] * r.mag_z_uT,
      dt,
    ];
    const truth = { yaw: r.true_yaw_deg / DEG, pitch: r.true_pitch_deg / DEG, roll: r.true_roll_deg / DEG };
    const truthM = eulerToMatrix(truth.yaw, truth.pitch, truth.roll);
    const tracked = {
      orvomath: { m: null, e: { yaw: r.orvo_yaw_deg / DEG, pitch: r.orvo_pitch_deg / DEG, roll: r.orvo_roll_deg / DEG } },
    };
    tracked.orvomath.m = eulerToMatrix(tracked.orvomath.e.yaw, tracked.orvomath.e.pitch, tracked.orvomath.e.roll);
    for (const name of run.filter((f) => f !== 'orvomath')) {
      peers[name].update(...args);
      const m = fromPeerAxes(quaternionToMatrix(peers[name].getQuaternion()));
      tracked[name] = { m, e: matrixToEuler(m) };
    }
    for (const name of run) {
      const t = tracked[name];
      stats[name].add({
        heading: wrapDeg((t.e.yaw - truth.yaw) * DEG),
        pitch: wrapDeg((t.e.pitch - truth.pitch) * DEG),
        bank: wrapDeg((t.e.roll - truth.roll) * DEG),
        total: angleBetween(truthM, t.m) * DEG,
      });
    }
    if (opt.out) samples.push([r.time_s, r.true_yaw_deg, r.true_pitch_deg, r.true_roll_deg,
      ...['madgwick', 'mahony'].flatMap((k) => [tracked[k].e.yaw, tracked[k].e.pitch, tracked[k].e.roll].map((v) => v * DEG))]);
  }
  if (opt.out) {
    const head = 'time_s,true_yaw_deg,true_pitch_deg,true_roll_deg,madgwick_yaw_deg,madgwick_pitch_deg,madgwick_roll_deg,' +
      'mahony_yaw_deg,mahony_pitch_deg,mahony_roll_deg\n';
    const tmp = `${opt.out}.partial`;
    fs.writeFileSync(tmp, head + samples.map((s) => s.map((v) => v.toFixed(4)).join(',')).join('\n') + '\n');
    fs.renameSync(tmp, opt.out);
  }
  const result = { file, samples: rows.length };
  for (const name of run) result[name] = stats[name].report();
  return result;
}

const AXES = ['heading', 'pitch', 'bank', 'total'];

function printText(res) {
  console.log(`${res.file}: ${res.samples} samples`);
  console.log('  filter      heading RMS/max     pitch RMS/max      bank RMS/max     total RMS/max  [deg]');
  for (const name of FILTERS.filter((f) => res[f])) {
    const r = res[name];
    console.log(`  ${name.padEnd(9)}` + AXES.map((k) => `${r[k].rms.toFixed(2).padStart(8)} ${r[k].max.toFixed(2).padStart(8)}`).join(' '));
  }
}

const NAMES = { orvomath: 'Orvomath', madgwick: 'Madgwick', mahony: 'Mahony' };

function meanOver(results, name, axis, stat) {
  return results.reduce((s, r) => s + r[name][axis][stat], 0) / results.length;
}

// The rows of a group: each estimator's (its own files), then each peer's (the files they ran on):
// [label for the totals table, label for the per-angle table, results, the filter's key in them].
function groupRows(results, opt) {
  const rows = [];
  if (!opt.peersOnly) {
    for (const est of [...new Set(results.map((r) => r.estimator))]) {
      const own = results.filter((r) => r.estimator === est);
      rows.push([est, est, own, 'orvomath']);
    }
  }
  const peered = results.filter((r) => r.peers);
  if (peered.length) {
    for (const name of FILTERS.filter((f) => f !== 'orvomath')) rows.push([settingsLabel(name, opt), NAMES[name], peered, name]);
  }
  return rows;
}

function printMarkdown(groups, opt) {
  if (opt.header) {
    console.log('| motion | filter | heading RMS | heading max | pitch RMS | pitch max | bank RMS | bank max | total RMS | total max |');
    console.log('|---|---|---:|---:|---:|---:|---:|---:|---:|---:|');
  }
  for (const [label, results] of groups) {
    for (const [, name, rs, key] of groupRows(results, opt)) {
      const cells = [];
      for (const k of AXES) for (const stat of ['rms', 'max']) cells.push(meanOver(rs, key, k, stat).toFixed(2));
      console.log(`| ${label} | ${name} | ${cells.join(' | ')} |`);
    }
  }
}

function settingsLabel(name, opt) {
  const gains = name === 'madgwick' ? `beta ${opt.beta}` : `kp ${opt.kp}, ki ${opt.ki}`;
  return `${NAMES[name]} (${gains}, gyro ${opt.gyro}${opt.init ? '' : ', no init'})`;
}

function printTotals(groups, opt) {
  const labels = [...groups.keys()];
  if (opt.header) {
    console.log(`| filter | ${labels.join(' | ')} |`);
    console.log(`|---|${labels.map(() => '---:').join('|')}|`);
  }
  // One row per filter, in the order they first appear; a group without it shows a dash.
  const rows = new Map();
  for (const l of labels) {
    for (const [name, , rs, key] of groupRows(groups.get(l), opt)) {
      if (!rows.has(name)) rows.set(name, new Map());
      rows.get(name).set(l, [rs, key]);
    }
  }
  for (const [name, cellsByGroup] of rows) {
    const cells = labels.map((l) => {
      if (!cellsByGroup.has(l)) return '–';
      const [rs, key] = cellsByGroup.get(l);
      return `${meanOver(rs, key, 'total', 'rms').toFixed(2)} / ${meanOver(rs, key, 'total', 'max').toFixed(2)}`;
    });
    console.log(`| ${name} | ${cells.join(' | ')} |`);
  }
}

function main() {
  let opt;
  try {
    opt = parseArgs(process.argv.slice(2));
  } catch (e) {
    if (!(e instanceof UsageError)) throw e;
    console.error(`run_peers: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (opt.recording) {
    try {
      require('./recording').main(opt.recording, opt.replays, opt);
    } catch (e) {
      console.error(`run_peers: ${e.message}`);
      process.exit(1);
    }
    return;
  }
  const groups = new Map();
  try {
    for (const { file, label, estimator, peers } of opt.files) {
      const res = runFile(file, opt, peers);
      res.label = label;
      res.estimator = estimator;
      res.peers = peers;
      if (!groups.has(label)) groups.set(label, []);
      groups.get(label).push(res);
      if (opt.json) console.log(JSON.stringify(res));
      else if (!opt.markdown && !opt.totals) printText(res);
    }
  } catch (e) {
    console.error(`run_peers: ${e.message}`);
    process.exit(1);
  }
  if (opt.markdown) printMarkdown(groups, opt);
  if (opt.totals) printTotals(groups, opt);
}

module.exports = { eulerToMatrix, matrixToEuler, quaternionToMatrix, fromPeerAxes, angleBetween, wrapDeg, readCsv, runFile };

if (require.main === module) main();
