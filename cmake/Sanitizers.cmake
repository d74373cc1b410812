# Sanitizer flags apply to everything this build directory compiles, JUCE included, so that
# every shared access and every allocation is instrumented.
if(QVZORV_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(QVZORV_SANITIZER STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "the fuzzer flavour needs clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT QVZORV_SANITIZER STREQUAL "")
    message(FATAL_ERROR "unknown QVZORV_SANITIZER '${QVZORV_SANITIZER}'")
endif()
