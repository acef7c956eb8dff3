# Shared by test.sh and run.sh: packages, build, and a private PostgreSQL cluster.
# Sourced, not run.

KELVORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PG_BIN="/usr/lib/postgresql/15/bin"

# Debian packages by purpose: building the program, running it (with the demo cluster), the tests
# (GoogleTest, benchmarks, X tools, a CUPS daemon, PDF text) and the sanitizer build.
KELVORA_PACKAGES_BUILD="cmake ninja-build g++ pkg-config qt6-base-dev qt6-l10n-tools libgl-dev libpq-dev
libpcre2-dev libcurl4-openssl-dev libssl-dev libcups2-dev"
KELVORA_PACKAGES_RUN="libpq5 postgresql-15 postgresql-contrib qt6-translations-l10n
fonts-liberation2 fonts-dejavu-core"
KELVORA_PACKAGES_TEST="libgtest-dev libgmock-dev googletest libbenchmark-dev cups-daemon
openbox x11-utils xvfb xauth xdotool imagemagick poppler-utils"
KELVORA_PACKAGES_SANITIZE="clang libclang-rt-14-dev llvm"

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages [build] [run] [test] [sanitize] — the missing packages of those purposes
# (all four without arguments).
install_packages() {
    local purposes="${*:-build run test sanitize}" wanted="" purpose missing="" p
    for purpose in $purposes; do
        case "$purpose" in
            build) wanted="$wanted $KELVORA_PACKAGES_BUILD" ;;
            run) wanted="$wanted $KELVORA_PACKAGES_RUN" ;;
            test) wanted="$wanted $KELVORA_PACKAGES_TEST" ;;
            sanitize) wanted="$wanted $KELVORA_PACKAGES_SANITIZE" ;;
            *) echo "install_packages: unknown purpose $purpose" >&2; return 1 ;;
        esac
    done
    for p in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
    fi
}

# build_tree <dir> [cmake options...]
build_tree() {
    local dir="$1"
    shift
    cmake -S "$KELVORA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    # KELVORA_BUILD_TARGETS limits the build to some targets (for work on one module).
    if [ -n "${KELVORA_BUILD_TARGETS:-}" ]; then
        cmake --build "$dir" -j "${KELVORA_JOBS:-$(nproc)}" --target $KELVORA_BUILD_TARGETS
    else
        cmake --build "$dir" -j "${KELVORA_JOBS:-$(nproc)}"
    fi
}

# sanitize_configure <dir>: the second build, with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and the fuzz targets (CMake options KELVORA_SANITIZE, KELVORA_FUZZ),
# a test build: with the kill points of the recovery tests.
sanitize_configure() {
    cmake -S "$KELVORA_ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DKELVORA_FUZZ=ON -DKELVORA_KILL_POINTS=ON >/dev/null
}

# Commands of the cluster run as the user "postgres" when we are root.
pg_as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

free_port() {
    local p
    for p in $(shuf -i 20000-60000 -n 50); do
        if ! (exec 3<>/dev/tcp/127.0.0.1/"$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

# cluster_init <data dir> <socket dir>
cluster_init() {
    local data="$1" sock="$2"
    mkdir -p "$data" "$sock"
    if [ "$(id -u)" = 0 ]; then
        chown postgres: "$data" "$sock"
    fi
    chmod 700 "$data"
    pg_as_owner "$PG_BIN/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C >/dev/null
}

# cluster_start <data dir> <socket dir> <port> <log file> [server options...]
cluster_start() {
    local data="$1" sock="$2" port="$3" log="$4"
    shift 4
    touch "$log"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$log"; fi
    # Without the caller's connection variables: the server's own client connections
    # (dblink) take their defaults from its environment.
    pg_as_owner env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 60 \
        -o "-k $sock -p $port -c listen_addresses=127.0.0.1 -c fsync=off $*" start >/dev/null
}

cluster_stop() {
    local data="$1"
    pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
}

# throwaway_cluster_start <folder> <port> — a new cluster in the folder (emptied first),
# started on the port. Nothing of it needs to survive a crash.
throwaway_cluster_start() {
    local dir="$1" port="$2"
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
    cluster_init "$dir/data" "$dir/sock"
    cluster_start "$dir/data" "$dir/sock" "$port" "$dir/server.log" \
        -c full_page_writes=off -c synchronous_commit=off -c autovacuum=off
}

# throwaway_cluster <folder> — a throwaway cluster in the folder on a free port, with the
# PG* variables and PATH set for it. The caller stops it with cluster_stop "<folder>/data"
# (a trap set before the call does no harm if it never started).
throwaway_cluster() {
    local port
    port="$(free_port)"
    throwaway_cluster_start "$1" "$port"
    throwaway_cluster_env "$1" "$port"
}

# throwaway_cluster_env <folder> <port> — the PG* variables and PATH for the cluster.
throwaway_cluster_env() {
    export PGHOST="$1/sock" PGPORT="$2" PGUSER=postgres PGDATABASE=postgres
    # Tests run psql thousands of times: the server's own, not the system's wrapper
    # script, which costs more than most of the statements it runs.
    export PATH="$PG_BIN:$PATH"
}

# db_create <name> [demo | bare] — runs db/create.sh with the connection in PG* variables.
db_create() {
    "$KELVORA_ROOT/db/create.sh" "$@"
}
