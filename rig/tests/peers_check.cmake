# The peer filters on runs exported by rig_export: node and the npm package
# must be there (scripts/install-deps.sh installs them), the axes must be
# converted right (a still head, level and tilted-and-turned, tracked to a
# fraction of a degree; yaw turns followed), the script's error figures must
# agree with the rig's own, and bad input must fail.
# -DEXPORT=rig_export -DPEERS=rig/peers -DWORK=scratch directory
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

find_program(NODE node)
if(NOT NODE)
  message(FATAL_ERROR "node not found: run scripts/install-deps.sh")
endif()
if(NOT EXISTS ${PEERS}/node_modules/ahrs/package.json)
  message(FATAL_ERROR "npm package ahrs missing in ${PEERS}: run scripts/install-deps.sh (npm ci there)")
endif()

# check_run(NAME SAMPLES MAX_RMS MAX_ERROR rig_export arguments...)
function(check_run name expected_samples rms_bound max_bound)
  set(csv ${WORK}/${name}.csv)
  execute_process(COMMAND ${EXPORT} ${ARGN} --seed 11 --out ${csv}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rig_export ${ARGN}: exit ${rc}: ${err}")
  endif()
  # The true rates: only the accelerometer, the field and the conversion matter.
  execute_process(COMMAND ${NODE} ${PEERS}/run_peers.js --json --gyro true ${csv}
    RESULT_VARIABLE rc OUTPUT_VARIABLE json ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run_peers on ${name}: exit ${rc}: ${err}")
  endif()
  string(JSON samples GET "${json}" samples)
  if(NOT samples EQUAL expected_samples)
    message(FATAL_ERROR "${name}: ${samples} samples, expected ${expected_samples}")
  endif()
  foreach(filter madgwick mahony)
    foreach(axis heading pitch bank total)
      string(JSON rms GET "${json}" ${filter} ${axis} rms)
      string(JSON max GET "${json}" ${filter} ${axis} max)
      if(rms GREATER rms_bound OR max GREATER max_bound)
        message(FATAL_ERROR "${name}: ${filter} ${axis} error RMS ${rms}, max ${max} degrees: axes converted wrong?")
      endif()
    endforeach()
  endforeach()
  # Orvomath's error as the script computes it from the CSV, against the
  # rig's own figures (printed with three decimals).
  string(REGEX MATCH "yaw ([0-9.]+) pitch ([0-9.]+) roll ([0-9.]+)" matched "${out}")
  if(NOT matched)
    message(FATAL_ERROR "rig_export printed no error line: ${out}")
  endif()
  execute_process(COMMAND ${NODE} -e "
    const r = JSON.parse(process.argv[1]);
    const rig = process.argv.slice(2).map(Number);
    ['heading', 'pitch', 'bank'].forEach((k, i) => {
      if (!(Math.abs(r.orvomath[k].rms - rig[i]) <= 6e-4)) {
        console.error(k + ' RMS ' + r.orvomath[k].rms + ' from the CSV, ' + rig[i] + ' from the rig');
        process.exit(1);
      }
    });" "${json}" ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: Orvomath's error differs: ${err}")
  endif()
endfunction()

# 3 s still at 125 samples per second, both ends: 376 samples.
check_run(level 376 0.5 1.0 --hold 0,0,0 --duration 3)
check_run(tilted 376 0.5 1.0 --hold 120,30,-20 --duration 3)
check_run(turned 376 0.5 1.0 --hold -100,-45,35 --duration 3)
# Level yaw turns up to 180 degrees (20 s).
check_run(turns 2501 1.0 2.0 --motion turns)

# A missing column names the file and line 1 and fails.
file(WRITE ${WORK}/bad.csv "time_s,gyro_x_rad_s\n0,0\n")
execute_process(COMMAND ${NODE} ${PEERS}/run_peers.js ${WORK}/bad.csv
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc EQUAL 1 OR NOT err MATCHES "bad.csv line 1: no column")
  message(FATAL_ERROR "bad input: exit ${rc}, message: ${err}")
endif()
