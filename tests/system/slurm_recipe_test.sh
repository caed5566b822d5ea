#!/usr/bin/env bash
# Runs the documentation's Slurm recipe on a one-node cluster of this machine:
# munged, slurmctld and slurmd from Debian's packages, configured in a
# temporary directory, listening on 127.0.0.1 only, started here and stopped
# at the end whatever happens. The job array converts eight logs, the merge
# job waits for it (--dependency=afterok), and the merged campaign CSV must
# equal the summary of one batch on this machine.
#
#   slurm_recipe_test.sh NAVDIGEST QBPSYNTH SOURCE_DIR
set -euo pipefail
navdigest=$1 synth=$2 source_dir=$3
. "$(dirname "$0")/system_lib.sh"

require slurm-wlm slurmctld slurmd sbatch squeue scontrol sinfo
require munge munged munge
require_root
commands=$(recipe slurm "$source_dir")

tmp=$(mktemp -d /tmp/navdigest-slurm.XXXXXX)
chmod 755 "$tmp"  # munged wants its socket's directory open to all
daemons=()
stop_daemons()
{
    local pid
    export SLURM_CONF=$tmp/slurm.conf
    scancel --quiet --user=root 2>/dev/null || true
    # slurmd before slurmctld, munged last: both use it until they end.
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        pid=${daemons[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM HUP

started=$(date +%s)
mkdir -m 700 "$tmp/key"
mkdir "$tmp/run" "$tmp/state" "$tmp/spool" "$tmp/bin" "$tmp/work"
head -c 1024 /dev/urandom >"$tmp/key/munge.key"
chmod 400 "$tmp/key/munge.key"
ln -s "$navdigest" "$tmp/bin/navdigest"
ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$ctld_port" != "$slurmd_port" ] || slurmd_port=$(free_port)
cat >"$tmp/slurm.conf" <<CONF
ClusterName=navdigest-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/run/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/run/slurmctld.pid
SlurmdPidFile=$tmp/run/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=kill_invalid_depend
ReturnToService=2
MpiDefault=none
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=campaign Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf

show_logs()
{
    local f
    for f in "$tmp"/*.log "$tmp"/*.err "$tmp"/key/munged.log "$tmp"/work/slurm-*.out; do
        [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
    done
    return 0
}

munged --foreground --key-file="$tmp/key/munge.key" --socket="$tmp/run/munge.socket" \
    --pid-file="$tmp/run/munged.pid" --log-file="$tmp/key/munged.log" --seed-file="$tmp/key/munged.seed" 2>"$tmp/munged.err" &
daemons+=($!)
for _ in $(seq 100); do [ -S "$tmp/run/munge.socket" ] && break; sleep 0.1; done
[ -S "$tmp/run/munge.socket" ] || { show_logs; fail "munged did not start"; }
slurmctld -D -i 2>"$tmp/slurmctld.err" &
daemons+=($!)
slurmd -D -N localhost 2>"$tmp/slurmd.err" &
daemons+=($!)
for _ in $(seq 300); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
    sleep 0.1
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || { show_logs; fail "the node did not come up idle: $(sinfo 2>&1)"; }
echo "cluster up in $(($(date +%s) - started)) s"

make_logs "$tmp/work" "$synth" "$source_dir"
echo "running the recipe:"
echo "$commands"
(cd "$tmp/work" && PATH=$tmp/bin:$PATH bash -euo pipefail -c "$commands") || { show_logs; fail "the recipe failed"; }

# Wait for the array and the merge job, at most five minutes; a failed task
# leaves the merge job waiting for good.
limit=300
for ((waited = 0; waited < limit * 10; waited++)); do
    queue=$(squeue -h -o "%i %T %r" 2>/dev/null)
    [ -z "$queue" ] && break
    if grep -q DependencyNeverSatisfied <<<"$queue"; then
        echo "$queue"
        show_logs
        fail "a task of the array failed, so the merge job never runs"
    fi
    sleep 0.1
done
if [ -n "$(squeue -h)" ]; then
    squeue
    show_logs
    fail "the jobs did not end within $limit s"
fi
echo "jobs done in $(($(date +%s) - started)) s"
grep -q "WEXITSTATUS 0" "$tmp/slurmctld.log" || { show_logs; fail "no job ended with status 0"; }
if grep "WEXITSTATUS [1-9]" "$tmp/slurmctld.log"; then show_logs; fail "a job failed"; fi
[ "$(ls "$tmp/work/out" | wc -l)" = 8 ] || { show_logs; fail "out/ does not hold one directory per log: $(ls "$tmp/work/out")"; }
same_as_one_batch "$tmp/work" "$navdigest"
echo "done in $(($(date +%s) - started)) s"
