# The aircraft's figures, flown in JSBSim in batch (cmake -P, JSBSIM and SOURCE_DIR given):
# each script in tests/flight_model/ flies one manoeuvre and notifies what it reached at one
# event; the table below says what each reading must be.
#   script     event            property                 low     high     what it means
set(checks
  "cruise     after a minute   velocities/vc-kts        94.5    100.0    180 km/h (+-5) hands off after a minute"
  "cruise     after a minute   position/h-sl-meters     1185    1215     still at 1200 m"
  "cruise     after a minute   velocities/h-dot-fps     -3.3    3.3      level: under 1 m/s up or down"
  "cruise     after a minute   attitude/phi-deg         -3      3        wings level"
  "climb      climbing         velocities/h-dot-fps     13.1    19.7     4 to 6 m/s at full power"
  "climb      climbing         velocities/vc-kts        75      97       at 140 to 180 km/h"
  "climb      climbing         propulsion/engine/engine-rpm 2300 2700   the fixed-pitch propeller below its red line"
  "stall_flaps_0 stall         velocities/vc-kts        48.6    59.4     stalls at 90 to 110 km/h clean"
  "stall_flaps_1 stall         velocities/vc-kts        38      47       10 to 20 km/h lower with flaps down")

if(NOT EXISTS "${JSBSIM}")
  message(FATAL_ERROR "no JSBSim at '${JSBSIM}': ./run test fetches it into build/jsbsim")
endif()
set(failures 0)
foreach(check ${checks})
  string(REGEX MATCH "^([a-z_0-9]+) +(.+[a-z]) +([a-z/_-]+) +([-0-9.]+) +([-0-9.]+) +(.*)$" _ "${check}")
  set(script ${CMAKE_MATCH_1})
  set(event ${CMAKE_MATCH_2})
  set(property ${CMAKE_MATCH_3})
  set(low ${CMAKE_MATCH_4})
  set(high ${CMAKE_MATCH_5})
  set(meaning ${CMAKE_MATCH_6})
  if(NOT DEFINED flown_${script})
    execute_process(COMMAND ${JSBSIM} --root=${SOURCE_DIR}/flight_model --nohighlight
                            --script=${SOURCE_DIR}/tests/flight_model/${script}.xml
                    OUTPUT_VARIABLE flown_${script} ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${script}.xml: JSBSim failed (${status}): ${errors}")
    endif()
  endif()
  set(value "")
  string(FIND "${flown_${script}}" "${event} (Event" at)
  if(at GREATER -1)
    string(SUBSTRING "${flown_${script}}" ${at} 2000 after)
    string(REGEX MATCH "\n +${property} = ([-0-9.e+]+)" _ "${after}")
    set(value ${CMAKE_MATCH_1})
  endif()
  if(value STREQUAL "")
    message(SEND_ERROR "${script}.xml: '${event}' never happened, or notified no ${property}")
    math(EXPR failures "${failures} + 1")
  elseif(value LESS low OR value GREATER high)
    message(SEND_ERROR "${script}.xml, ${event}: ${property} = ${value}, not within ${low}..${high}: ${meaning}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${script}.xml, ${event}: ${property} = ${value} (${low}..${high}): ${meaning}")
  endif()
endforeach()
