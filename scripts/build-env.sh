# Sourced by the build scripts: the compiler cache, shared by every clone of the project on this
# machine. Paths below the project root are hashed relative to it, so a fresh clone in another
# folder still hits what an earlier clone compiled.
root=${root:?}
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=true
  export CCACHE_COMPILERCHECK=content
fi
