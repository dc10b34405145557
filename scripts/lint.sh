#!/usr/bin/env bash
# Checks the project's C++ sources: clang-format (the committed .clang-format) and cppcheck.
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t Sources < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
else
    mapfile -t Sources < <(find model driver window resources tests bench -name '*.cpp' -o -name '*.h' 2>/dev/null)
fi
Status=0
echo "lint: $(clang-format --version | sed 's/.*version/clang-format/') on ${#Sources[@]} files"
clang-format --dry-run -Werror "${Sources[@]}" || Status=1
echo "lint: $(cppcheck --version) (headers through the files that include them)"
# Since 2.11 cppcheck follows only so many branches of a function unless told to follow them
# all, as the versions before it do; so it is told, where it knows the option.
Depth=()
cppcheck --help | grep -q -- '--check-level' && Depth=(--check-level=exhaustive)
# HWND and the other handles are pointer types to cppcheck; making them const means nothing.
# Plain loops over tables are the house style. The soak's copies of the platform's table
# layouts keep members that nothing reads, so that the offsets come out right.
cppcheck "${Depth[@]}" --enable=warning,style,performance,portability --language=c++ --std=c++17 \
    --library=windows --library=scripts/lint-windows.cfg --library=googletest --platform=win32A \
    --suppress=constParameter --suppress=useStlAlgorithm --suppress=missingIncludeSystem \
    --suppress=unusedStructMember:tests/robustness/ProcessResources.cpp --inline-suppr --quiet --error-exitcode=1 \
    -I . $(printf '%s\n' "${Sources[@]}" | grep '\.cpp$') || Status=1
[ "$Status" = 0 ] && echo "lint: clean"
exit $Status
