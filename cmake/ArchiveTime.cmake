# The commit's time, in seconds since 1970, as git archive writes it here (export-subst in
# .gitattributes); in a clone the placeholder stays, and the time comes from git log.
set(QuorvaleArchiveTime "$Format:%ct$")
