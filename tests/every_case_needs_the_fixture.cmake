# Every case ctest runs waits for the one that starts the program as the
# user nobody, so that where nobody cannot start it the tests stop there,
# with one line that says why, and no case fails for a program never started.
# Read from ctest's own listing of the cases, so that a case added by any
# means (a test program of its own, a discovery without the property) is
# seen.
#
#   cmake -DCTEST=path/to/ctest -DBUILD=build/folder -DSETUP=name -DFIXTURE=name
#         -DEXPECTED="case;case" -P every_case_needs_the_fixture.cmake
# EXPECTED: cases that must be in the listing (one of each test program), so
# that an empty or partial listing is not taken for a clean one.
cmake_minimum_required(VERSION 3.19)  # string(JSON)

execute_process(COMMAND "${CTEST}" --show-only=json-v1
  WORKING_DIRECTORY "${BUILD}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only=json-v1 failed (${status})")
endif()

# The values of property `name` of case `k`, as a list ("" where it has none).
function(property_of k name out)
  set(values "")
  string(JSON count ERROR_VARIABLE none LENGTH "${listing}" tests ${k} properties)
  if(NOT none AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(p RANGE ${last})
      string(JSON pname GET "${listing}" tests ${k} properties ${p} name)
      if(pname STREQUAL name)
        string(JSON type TYPE "${listing}" tests ${k} properties ${p} value)
        if(type STREQUAL "ARRAY")
          string(JSON n LENGTH "${listing}" tests ${k} properties ${p} value)
          if(n GREATER 0)
            math(EXPR lastValue "${n} - 1")
            foreach(v RANGE ${lastValue})
              string(JSON value GET "${listing}" tests ${k} properties ${p} value ${v})
              list(APPEND values "${value}")
            endforeach()
          endif()
        else()
          string(JSON value GET "${listing}" tests ${k} properties ${p} value)
          list(APPEND values "${value}")
        endif()
      endif()
    endforeach()
  endif()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

string(JSON cases LENGTH "${listing}" tests)
set(names "")
set(without "")
set(setups "")
if(cases GREATER 0)
  math(EXPR last "${cases} - 1")
  foreach(k RANGE ${last})
    string(JSON name GET "${listing}" tests ${k} name)
    list(APPEND names "${name}")
    property_of(${k} FIXTURES_SETUP setup)
    property_of(${k} FIXTURES_REQUIRED required)
    if(FIXTURE IN_LIST setup)
      list(APPEND setups "${name}")
    elseif(NOT FIXTURE IN_LIST required)
      list(APPEND without "${name}")
    endif()
  endforeach()
endif()

set(problems "")
if(NOT setups STREQUAL SETUP)
  string(APPEND problems "the fixture ${FIXTURE} is set up by [${setups}], not by ${SETUP} alone\n")
endif()
foreach(name IN LISTS EXPECTED)
  if(NOT name IN_LIST names)
    string(APPEND problems "ctest does not list ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS without)
  string(APPEND problems "${name} does not require the fixture ${FIXTURE}\n")
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "every case ctest lists requires ${FIXTURE}")
