# Runs a libFuzzer program for a bounded number of inputs, starting from the seed corpus.
# New inputs go to a scratch folder that is emptied first, so the seeds in the repository stay
# as they are; a crash leaves its input in that folder and fails the test. MAX_LEN is the
# largest input (4096 bytes unless given).
if(NOT MAX_LEN)
  set(MAX_LEN 4096)
endif()
# Leaks of the system's libraries that the readers cannot free are not findings (lsan.supp).
set(ENV{LSAN_OPTIONS} "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} ${WORK}/corpus ${SEEDS}
          -runs=${RUNS} -max_len=${MAX_LEN} -timeout=20 -malloc_limit_mb=64 -print_final_stats=1
          -artifact_prefix=${WORK}/
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${result}); the input is in ${WORK}")
endif()
