# shellcheck shell=bash
# Sourced by the release tests: copy_checkout DEST copies the checkout as it stands, changes
# and all, to DEST: without its builds, a release's dist/, the fetched sources, npm's packages
# and git's own folder.
copy_checkout() {
  mkdir -p "$1" &&
    tar -C "$root" --exclude='./build*' --exclude=./dist --exclude=./.cache --exclude=./.git \
      --exclude=node_modules -cf - . | tar -C "$1" -xf -
}
