# orvo_replay on a log with a missing column: exit code 1, the line named,
# no output file left behind.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/bad.csv "time,gx,gy,gz,ax,ay,az,mx,my,mz\n0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1,20,0\n")
execute_process(COMMAND ${REPLAY} ${WORK}/bad.csv ${WORK}/out.csv
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit code ${rc}, expected 1")
endif()
if(NOT err MATCHES "bad.csv line 3: expected 10 columns")
  message(FATAL_ERROR "message does not name line 3: ${err}")
endif()
file(GLOB left ${WORK}/out.csv*)
if(left)
  message(FATAL_ERROR "left behind: ${left}")
endif()
