// The rig's frames against the peers': Euler angles and rotation matrices
// (R = Rz(yaw) Ry(pitch) Rx(roll) takes body to world), the package's
// quaternions, its z-up axes in the rig's, and the angle between two
// attitudes. Shared by run_peers.js and the recording and truth reports.

// R = Rz(yaw) Ry(pitch) Rx(roll), radians.
function eulerToMatrix(yaw, pitch, roll) {
  const cy = Math.cos(yaw), sy = Math.sin(yaw), cp = Math.cos(pitch), sp = Math.sin(pitch);
  const cr = Math.cos(roll), sr = Math.sin(roll);
  return [
    [cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr],
    [sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr],
    [-sp, cp * sr, cp * cr],
  ];
}

function matrixToEuler(r) {
  return {
    yaw: Math.atan2(r[1][0], r[0][0]),
    pitch: Math.asin(Math.max(-1, Math.min(1, -r[2][0]))),
    roll: Math.atan2(r[2][1], r[2][2]),
  };
}

// Rotation taking vectors in the quaternion's own axes to its reference axes.
function quaternionToMatrix(q) {
  const { w, x, y, z } = q;
  return [
    [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
    [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
    [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)],
  ];
}

// C R' C with C = diag(1, -1, -1): the package's z-up rotation in the rig's axes.
const FLIP = [1, -1, -1];
function fromPeerAxes(rp) {
  return rp.map((row, i) => row.map((v, j) => FLIP[i] * FLIP[j] * v));
}

// Angle of the rotation between two rotation matrices, radians in [0, pi].
function angleBetween(a, b) {
  // m = a^T b
  const m = [0, 1, 2].map((i) => [0, 1, 2].map((j) => a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j]));
  const s = Math.hypot(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]) * 0.5;
  const c = 0.5 * (m[0][0] + m[1][1] + m[2][2] - 1);
  return Math.atan2(s, c);
}

function wrapDeg(d) {
  return d - 360 * Math.round(d / 360);
}

module.exports = { FLIP, eulerToMatrix, matrixToEuler, quaternionToMatrix, fromPeerAxes, angleBetween, wrapDeg };
