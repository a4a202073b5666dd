# The shared visualizer simulations: plain values driven directly, no GPU.
if(TARGET orvane_sims)
  mirelume_test_suite(orvane_sims_tests DIRS ${CMAKE_CURRENT_LIST_DIR} LINK orvane_sims)
endif()
