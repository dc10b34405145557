# Writes Dist/SHA256SUMS for the Files in Dist, in the form that "sha256sum -c" reads.
# Usage: cmake -DDist=DIR "-DFiles=NAME;..." -P WriteChecksums.cmake
set(Sums "")
foreach(File IN LISTS Files)
  file(SHA256 ${Dist}/${File} Digest)
  string(APPEND Sums "${Digest}  ${File}\n")
endforeach()
file(WRITE ${Dist}/SHA256SUMS "${Sums}")
