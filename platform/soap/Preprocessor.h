#pragma once
// SOAP_FOR_EACH(M, (a, b), (c, d)...) expands to M(a, b) M(c, d)...: the member and operation
// tables of the bindings are written as one row per member, and these macros turn each row into
// a field and a descriptor. Up to 342 rows.

#define SOAP_PP_PARENS ()
#define SOAP_PP_EXPAND(...)                                                                        \
    SOAP_PP_EXPAND4(SOAP_PP_EXPAND4(SOAP_PP_EXPAND4(SOAP_PP_EXPAND4(__VA_ARGS__))))
#define SOAP_PP_EXPAND4(...)                                                                       \
    SOAP_PP_EXPAND3(SOAP_PP_EXPAND3(SOAP_PP_EXPAND3(SOAP_PP_EXPAND3(__VA_ARGS__))))
#define SOAP_PP_EXPAND3(...)                                                                       \
    SOAP_PP_EXPAND2(SOAP_PP_EXPAND2(SOAP_PP_EXPAND2(SOAP_PP_EXPAND2(__VA_ARGS__))))
#define SOAP_PP_EXPAND2(...)                                                                       \
    SOAP_PP_EXPAND1(SOAP_PP_EXPAND1(SOAP_PP_EXPAND1(SOAP_PP_EXPAND1(__VA_ARGS__))))
#define SOAP_PP_EXPAND1(...) __VA_ARGS__

#define SOAP_FOR_EACH(macro, ...)                                                                  \
    __VA_OPT__(SOAP_PP_EXPAND(SOAP_PP_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define SOAP_PP_FOR_EACH_HELPER(macro, row, ...)                                                   \
    macro row __VA_OPT__(SOAP_PP_FOR_EACH_AGAIN SOAP_PP_PARENS(macro, __VA_ARGS__))
#define SOAP_PP_FOR_EACH_AGAIN() SOAP_PP_FOR_EACH_HELPER

// A second, independent loop for rows inside rows (the parameters of an operation row), up to
// 64 items; the _COMMA form separates the expansions with commas.
#define SOAP_PP_B_EXPAND(...)                                                                      \
    SOAP_PP_B_EXPAND3(SOAP_PP_B_EXPAND3(SOAP_PP_B_EXPAND3(SOAP_PP_B_EXPAND3(__VA_ARGS__))))
#define SOAP_PP_B_EXPAND3(...)                                                                     \
    SOAP_PP_B_EXPAND2(SOAP_PP_B_EXPAND2(SOAP_PP_B_EXPAND2(SOAP_PP_B_EXPAND2(__VA_ARGS__))))
#define SOAP_PP_B_EXPAND2(...)                                                                     \
    SOAP_PP_B_EXPAND1(SOAP_PP_B_EXPAND1(SOAP_PP_B_EXPAND1(SOAP_PP_B_EXPAND1(__VA_ARGS__))))
#define SOAP_PP_B_EXPAND1(...) __VA_ARGS__

#define SOAP_FOR_EACH_B(macro, ...)                                                                \
    __VA_OPT__(SOAP_PP_B_EXPAND(SOAP_PP_B_HELPER(macro, __VA_ARGS__)))
#define SOAP_PP_B_HELPER(macro, row, ...)                                                          \
    macro row __VA_OPT__(SOAP_PP_B_AGAIN SOAP_PP_PARENS(macro, __VA_ARGS__))
#define SOAP_PP_B_AGAIN() SOAP_PP_B_HELPER

#define SOAP_FOR_EACH_B_COMMA(macro, ...)                                                          \
    __VA_OPT__(SOAP_PP_B_EXPAND(SOAP_PP_B_COMMA_HELPER(macro, __VA_ARGS__)))
#define SOAP_PP_B_COMMA_HELPER(macro, row, ...)                                                    \
    macro row __VA_OPT__(, SOAP_PP_B_COMMA_AGAIN SOAP_PP_PARENS(macro, __VA_ARGS__))
#define SOAP_PP_B_COMMA_AGAIN() SOAP_PP_B_COMMA_HELPER
