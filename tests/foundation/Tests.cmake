# Foundation services: the main queue, folders, preference suites, identifiers, dates, observables.
set(_foundation_tests ${CMAKE_CURRENT_LIST_DIR})
mirelume_test_suite(foundation_tests DIRS ${_foundation_tests} LINK foundation)
