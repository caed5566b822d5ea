#!/usr/bin/env bash
# Runs the documentation's GNU parallel recipe over SSH: an sshd from Debian's
# openssh-server on 127.0.0.1 and a free high port, with a host key and a login
# key made for this run, started here and stopped at the end whatever happens.
# hosts.txt names that login only, so every conversion goes through SSH, and
# the merged campaign CSV must equal the summary of one batch on this machine.
#
#   parallel_ssh_recipe_test.sh NAVDIGEST QBPSYNTH SOURCE_DIR
set -euo pipefail
navdigest=$1 synth=$2 source_dir=$3
. "$(dirname "$0")/system_lib.sh"

require openssh-server /usr/sbin/sshd
require openssh-client ssh ssh-keygen
require parallel parallel
require python3 /usr/bin/python3
require_root
commands=$(recipe parallel-ssh "$source_dir")

tmp=$(mktemp -d /tmp/navdigest-ssh.XXXXXX)
sshd_pid=
stop_sshd()
{
    if [ -n "$sshd_pid" ]; then
        kill -TERM "$sshd_pid" 2>/dev/null || true
        wait "$sshd_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap stop_sshd EXIT
trap 'exit 1' INT TERM HUP

started=$(date +%s)
mkdir "$tmp/bin" "$tmp/work"
ln -s "$navdigest" "$tmp/bin/navdigest"
ssh-keygen -q -t ed25519 -N '' -C navdigest-test-host -f "$tmp/host_key"
ssh-keygen -q -t ed25519 -N '' -C navdigest-test-login -f "$tmp/login_key"
cp "$tmp/login_key.pub" "$tmp/authorized_keys"
port=$(free_port)
user=$(id -un)
# The login's PATH finds the navdigest under test first, as the recipe expects
# navdigest on every host's PATH.
cat >"$tmp/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/host_key
PidFile $tmp/sshd.pid
AuthorizedKeysFile $tmp/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
AllowUsers $user
StrictModes no
SetEnv PATH=$tmp/bin:/usr/local/bin:/usr/bin:/bin
CONF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$tmp/host_key.pub")" >"$tmp/known_hosts"
cat >"$tmp/ssh_config" <<CONF
Host campaign-node
    HostName 127.0.0.1
    Port $port
    IdentityFile $tmp/login_key
    IdentitiesOnly yes
    UserKnownHostsFile $tmp/known_hosts
    StrictHostKeyChecking yes
    BatchMode yes
CONF
echo "$user@campaign-node" >"$tmp/work/hosts.txt"

# sshd's privilege separation directory, which the service makes at boot.
mkdir -p -m 755 /run/sshd
/usr/sbin/sshd -D -e -f "$tmp/sshd_config" 2>"$tmp/sshd.log" &
sshd_pid=$!
for _ in $(seq 100); do
    ssh -F "$tmp/ssh_config" "$user@campaign-node" true 2>/dev/null && break
    sleep 0.1
done
ssh -F "$tmp/ssh_config" "$user@campaign-node" true || { cat "$tmp/sshd.log"; fail "cannot log in to the sshd on port $port"; }
echo "sshd up on 127.0.0.1:$port in $(($(date +%s) - started)) s"

make_logs "$tmp/work" "$synth" "$source_dir"
echo "running the recipe:"
echo "$commands"
(cd "$tmp/work" && PATH=$tmp/bin:$PATH PARALLEL_SSH="ssh -F $tmp/ssh_config" \
    timeout 300 bash -euo pipefail -c "$commands") || { cat "$tmp/sshd.log"; fail "the recipe failed or took over 300 s"; }
logins=$(grep -c "Accepted publickey for $user" "$tmp/sshd.log" || true)
[ "$logins" -ge 8 ] || { cat "$tmp/sshd.log"; fail "only $logins logins over SSH for eight logs"; }
echo "$logins logins over SSH"
[ "$(ls "$tmp/work/out" | wc -l)" = 8 ] || fail "out/ does not hold one directory per log: $(ls "$tmp/work/out")"
same_as_one_batch "$tmp/work" "$navdigest"
echo "done in $(($(date +%s) - started)) s"
