# Warnings are set per target (PRIVATE) so that consumers do not inherit them.
function(corvanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
