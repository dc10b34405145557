# The commit's time, in seconds since 1970, and its hash, as git archive writes them here
# (export-subst in .gitattributes); in a clone the placeholders stay, and both come from git.
set(QuorvaleArchiveTime "$Format:%ct$")
set(QuorvaleArchiveCommit "$Format:%H$")
