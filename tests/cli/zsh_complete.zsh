# zsh -f zsh_complete.zsh FUNCTION_DIR WORK_DIR LINE
# Types LINE and a Tab into an interactive zsh (on a pseudo-terminal, with
# the completion system loaded from FUNCTION_DIR first) in WORK_DIR, and
# prints each match the completion offered, one a line, sorted. Nothing of
# the completion system is replaced: compadd only reports what it is given
# before it adds it.
zmodload zsh/zpty || { print -u2 "no zsh/zpty"; exit 3 }
fdir=$1 work=$2 line=$3
hook=$(mktemp) out=$(mktemp)
trap 'zpty -d kx 2>/dev/null; rm -f $hook $out' EXIT
cat >$hook <<'HOOK'
PS1='' PS2='' RPS1=''
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' menu no
compadd() {
  # Calls that only filter or collect (-O, -A, -D) add nothing.
  if [[ " ${(j: :)@} " == *\ -[OAD]\ * ]]; then builtin compadd "$@"; return; fi
  local -a kx_matched
  builtin compadd -O kx_matched "$@"
  (( $#kx_matched )) && print -rl -- $kx_matched >>$KX_MATCHES
  builtin compadd "$@"
}
kx_done() { print -n KX-COMPLETION-DONE }
comppostfuncs=(kx_done)
HOOK
cd $work || exit 3
zpty -b kx "KX_MATCHES=${(q)out} zsh -f -i"
zpty -w kx "fpath=(${(q)fdir} \$fpath); source ${(q)hook}"
zpty -w -n kx "$line"$'\t'
zpty -r kx reply '*KX-COMPLETION-DONE*' || { print -u2 "no completion ran"; exit 4 }
sort -u $out
