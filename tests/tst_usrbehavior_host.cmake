# The host gathers the machine UUID, which it also stores under /opt: give it an
# empty /opt of its own.
brivon_add_test(tst_usrbehavior_host NSRUN --tmpfs /opt)
target_compile_definitions(tst_usrbehavior_host PRIVATE BRIVON_HOST_PATH="$<TARGET_FILE:brivon-behavior>")
add_dependencies(tst_usrbehavior_host brivon-behavior)
