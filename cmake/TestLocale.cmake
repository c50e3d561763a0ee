# Read by ctest before the first test (tests/CMakeLists.txt): the tests run in the users' locale,
# a Brazilian desktop's, unless VK_TEST_LOCALE names another one (./dev test-c: C.UTF-8).
# ./dev generates pt_BR.UTF-8 where it is missing.
if("$ENV{VK_TEST_LOCALE}" STREQUAL "")
    set(ENV{VK_TEST_LOCALE} "pt_BR.UTF-8")
endif()
set(ENV{LC_ALL} "$ENV{VK_TEST_LOCALE}")
set(ENV{LANG} "$ENV{VK_TEST_LOCALE}")
unset(ENV{LANGUAGE})
