#!/usr/bin/env bash
# A 64-bit Windows fbclient.dll (Firebird 3.0, client side only) and its firebird.msg, for the
# Windows build's runs under Wine: into /opt/fbclient-mingw (or $MSP_FBCLIENT_MINGW_DIR), once.
#   bash scripts/fbclient-mingw.sh        (as root, or through sudo; exits 0 with both files there)
# From the prepared archive when there is one ($MSP_FBCLIENT_MINGW_ARCHIVE, else
# ../shared/windows/fbclient-*-mingw64.tar.xz beside the repository), else built with MinGW-w64
# from Debian's own firebird3.0 source (about 4 minutes on 2 cores). Debian 12 packages Firebird
# 3.0: the source, gpre and firebird.msg are of the machine's own version. Debian 13 packages only
# 4.0's client: the 3.0 source, libtommath's and firebird.msg come from the previous release's
# suite (bookworm) of the machine's own mirror, through an apt state of their own (the machine's
# sources are left as they are), and the two embedded-SQL files go through the machine's gpre.
# What is in the DLL: the Y-valve, the remote provider (TCP, named pipes, XNET), the client
# authentication plugins Srp/Srp256 (and the other SHA-2 variants), Legacy_Auth and Win_Sspi, the
# Arc4 wire encryption plugin, common/ and libtommath. No engine, no server, no zlib (no wire
# compression); ICU is only loaded at run time when a conversion needs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dest=${MSP_FBCLIENT_MINGW_DIR:-/opt/fbclient-mingw}
[ -s "$dest/fbclient.dll" ] && [ -s "$dest/firebird.msg" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
# Puts the files of folder $1 at $dest whole: a run cut short leaves no half of them there.
installer() {
  $SUDO mkdir -p "$(dirname "$dest")"
  $SUDO rm -rf "$dest.nouveau"
  $SUDO cp -r "$1" "$dest.nouveau"
  $SUDO rm -rf "$dest"
  $SUDO mv "$dest.nouveau" "$dest"
  echo "fbclient.dll, firebird.msg: $dest"
}

archive=${MSP_FBCLIENT_MINGW_ARCHIVE:-}
if [ -z "$archive" ]; then
  archive=$(ls "$top"/../shared/windows/fbclient-*-mingw64.tar.xz 2>/dev/null | sort -V | tail -n1 || true)
fi
if [ -n "$archive" ]; then
  mkdir "$travail/pkg"
  tar xJf "$archive" -C "$travail/pkg"
  [ -s "$travail/pkg/fbclient.dll" ] && [ -s "$travail/pkg/firebird.msg" ] \
    || { echo "$0: $archive holds no fbclient.dll and firebird.msg" >&2; exit 1; }
  installer "$travail/pkg"
  exit 0
fi
echo "fbclient.dll: no archive (../shared/windows/ nor MSP_FBCLIENT_MINGW_ARCHIVE), built from Debian's firebird3.0 source"
start=$(date +%s)
. "$top/scripts/depot-debian.sh"

# --- tools -------------------------------------------------------------------------------------
# The release's own client library tells its Firebird: 3.0's on Debian 12, 4.0's on Debian 13
# (which still builds some of 3.0's packages from its source, but neither its client library nor
# its firebird.msg: 3.0's gpre there finds no 3.0 client to run with).
firebird=3.0
if ! apt-cache show --no-all-versions libfbclient2 2>/dev/null | grep -q '^Source: firebird3\.0'; then
  firebird=4.0
fi
packages=(dpkg-dev g++ gcc make xz-utils python3 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
          mingw-w64-tools libicu-dev "firebird$firebird-utils" "firebird$firebird-server-core" libfbclient2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- sources -------------------------------------------------------------------------------------
work=$travail
cd "$work"
chmod 755 "$work"          # apt's download user writes here
if [ "$firebird" = 3.0 ]; then
  # The machine's own version: the one of its gpre and of its firebird.msg.
  fbver=$(dpkg-query -W -f='${source:Version}' firebird3.0-utils)
  $SUDO bash -c ". '$top/scripts/depot-debian.sh' && depot_ajouter_sources"
  $SUDO apt-get update -q
  apt=()
  msg=/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg
else
  # The previous release's suite of the same mirror, in an apt state of its own.
  miroir=$(depot_miroir)
  [ -n "$miroir" ] || { echo "$0: no Debian mirror found in the sources of /etc/apt" >&2; exit 1; }
  cle=$(depot_cle)
  etat=$work/apt
  mkdir -p "$etat/lists/partial" "$etat/archives/partial" "$etat/cache"
  options=${cle:+[signed-by=$cle] }
  printf 'deb %s%s bookworm main\ndeb-src %s%s bookworm main\n' "$options" "$miroir" "$options" "$miroir" \
    >"$etat/sources.list"
  apt=(-o "Dir::Etc::SourceList=$etat/sources.list" -o Dir::Etc::SourceParts=/dev/null
       -o "Dir::State::Lists=$etat/lists" -o "Dir::Cache=$etat/cache" -o "Dir::Cache::Archives=$etat/archives"
       -o Dir::State::Status=/dev/null)
  $SUDO apt-get "${apt[@]}" update -q
  fbver=$(apt-cache "${apt[@]}" showsrc firebird3.0 | sed -n 's/^Version: //p' | sort -V | tail -n1)
  $SUDO apt-get "${apt[@]}" download "libfbclient2=$fbver"
  dpkg-deb -x libfbclient2_*.deb msg
  msg=$(find "$work/msg" -name firebird.msg | head -n1)
fi
# libtommath's too: Debian's repack of Firebird leaves it out of extern/.
if ! $SUDO apt-get "${apt[@]}" source --download-only "firebird3.0=$fbver" libtommath; then
  echo "$0: no source package firebird3.0 $fbver: is the mirror reachable?" >&2
  exit 1
fi
dpkg-source -x firebird3.0_*.dsc fbsrc >/dev/null      # Debian's patches applied
dpkg-source -x libtommath_*.dsc tommath >/dev/null

# The one change to Firebird's source: Debian's fbserver-startup.patch signals a parent
# process with kill(SIGUSR1) in the server's listener, which Windows has not (server side
# code that the client library compiles in, never run by a client).
python3 - fbsrc/src/remote/inet.cpp <<'EOF'
import sys
p = sys.argv[1]
s = open(p).read()
old = '''	char *parent_pid;
	if (parent_pid = getenv("FB_SIGNAL_PROCESS"))
	{
		kill(atoi(parent_pid), SIGUSR1);
	}
'''
assert s.count(old) == 1, "inet.cpp: the FB_SIGNAL_PROCESS block was not found"
open(p, 'w').write(s.replace(old, '#ifndef WIN_NT\n' + old + '#endif\n'))
EOF

# --- generated files (host side) -----------------------------------------------------------------
mkdir -p host/btyacc host/gpre shim out
# autoconfig.h: the MSVC one with MinGW's architecture macros, no zlib, no MSVC pragmas
sed -e '/#pragma warning/d' -e 's/^#define HAVE_ZLIB_H/#undef HAVE_ZLIB_H/' \
    -e 's/^#if defined(_M_IX86)$/#if defined(__i386__)/' \
    -e 's/^#elif defined(_M_AMD64)$/#elif defined(__x86_64__)/' \
    fbsrc/src/include/gen/autoconfig_msvc.h >fbsrc/src/include/gen/autoconfig.h
# the interfaces' header, from the IDL, by cloop
g++ -O1 -w -std=c++11 -o host/cloop fbsrc/extern/cloop/src/cloop/*.cpp
host/cloop fbsrc/src/include/firebird/FirebirdInterface.idl c++ \
  fbsrc/src/include/firebird/IdlFbInterfaces.h IDL_FB_INTERFACES_H Firebird I
# the parser's token numbers (common/keywords.cpp), by btyacc, as builds/posix/make.shared.targets
gcc -O1 -w -o host/btyacc/btyacc fbsrc/extern/btyacc/*.c
( cd host/btyacc
  sed -n '/%type .*/p' <../../fbsrc/src/dsql/parse.y >types.y
  sed 's/%type .*//' <../../fbsrc/src/dsql/parse.y >y.y
  ./btyacc -l -d -S ../../fbsrc/src/dsql/btyacc_fb.ske y.y >/dev/null
  cp y_tab.h ../../fbsrc/src/include/gen/parse.h )
# array.epp and blob.epp through gpre (flags of builds/posix/make.rules) against an empty database
( cd host/gpre
  export FIREBIRD_LOCK=$work/host/gpre/lock ISC_USER=SYSDBA
  mkdir -p "$FIREBIRD_LOCK"
  rm -f yachts.lnk
  printf "CREATE DATABASE '%s' USER 'SYSDBA';\n" "$PWD/yachts.lnk" | isql-fb -q -bail
  for f in array blob; do
    cp "../../fbsrc/src/yvalve/$f.epp" .
    gpre -m -z -n "$f.epp" "$f.cpp" >/dev/null
  done
  mkdir -p ../../fbsrc/gen/yvalve
  cp array.cpp blob.cpp ../../fbsrc/gen/yvalve/ )
# Windows header names as the sources spell them, and ICU's headers (declarations only: the
# library loads ICU at run time)
for h in Windows WinSock2 Winsock2 Ws2tcpip Wspiapi Security; do
  echo "#include <$(echo "$h" | tr A-Z a-z).h>" >"shim/$h.h"
done
ln -sfn /usr/include/unicode shim/unicode
# the exports: the MSVC build's module definition file
{ echo 'LIBRARY fbclient.dll'; cat fbsrc/builds/win32/defs/firebird.def; } >out/fbclient.def

# --- the library ---------------------------------------------------------------------------------
cat >Makefile.fbclient <<'EOF'
CXX      := x86_64-w64-mingw32-g++-posix
CC       := x86_64-w64-mingw32-gcc-posix
TOMMATH  ?= ../tommath
SHIM     ?= ../shim
OUT      ?= ../out

# Newer ICUs (76, Debian 13's) add header-only C++ templates to their C headers, which the
# sources' C++03 cannot compile; the client uses ICU's C functions only. Older ICUs (72, Debian
# 12's) know no such switch and are left as they are.
DEFS     := -DWIN32 -DNDEBUG -DMINGW -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0600 -DU_SHOW_CPLUSPLUS_HEADER_API=0
INCS     := -Isrc/include -Isrc/include/gen -I$(TOMMATH) -I$(SHIM)
CXXFLAGS := -O2 -std=gnu++03 -fno-delete-null-pointer-checks -fno-strict-aliasing -fmessage-length=0 \
            -mthreads -w $(DEFS) $(INCS) -MMD
CFLAGS   := -O2 -w -I$(TOMMATH)

# The sources of builds/win32/msvc12/yvalve.vcxproj, remote.vcxproj and common.vcxproj
YVALVE := gen/yvalve/array.cpp gen/yvalve/blob.cpp \
  src/auth/SecureRemotePassword/client/SrpClient.cpp src/auth/SecurityDatabase/LegacyClient.cpp \
  src/jrd/os/win32/ibinitdll.cpp src/plugins/crypt/arc4/Arc4.cpp \
  src/remote/client/BlrFromMessage.cpp src/remote/client/interface.cpp \
  src/yvalve/alt.cpp src/yvalve/config/os/win32/config_root.cpp src/yvalve/DistributedTransaction.cpp \
  src/yvalve/gds.cpp src/yvalve/keywordsStub.cpp src/yvalve/MasterImplementation.cpp src/yvalve/perf.cpp \
  src/yvalve/PluginManager.cpp src/yvalve/preparse.cpp src/yvalve/user_dsql.cpp src/yvalve/utl.cpp \
  src/yvalve/why.cpp
REMOTE := src/auth/SecureRemotePassword/srp.cpp src/remote/inet.cpp src/remote/merge.cpp \
  src/remote/os/win32/xnet.cpp src/remote/parser.cpp src/remote/protocol.cpp src/remote/remote.cpp \
  src/remote/os/win32/wnet.cpp src/auth/trusted/AuthSspi.cpp
COMMON := $(addprefix src/common/, Auth.cpp BigInteger.cpp call_service.cpp CharSet.cpp \
  classes/alloc.cpp classes/BaseStream.cpp classes/BlrWriter.cpp classes/ClumpletReader.cpp \
  classes/ClumpletWriter.cpp classes/DbImplementation.cpp classes/fb_string.cpp classes/Hash.cpp \
  classes/ImplementHelper.cpp classes/init.cpp classes/InternalMessageBuffer.cpp classes/locks.cpp \
  classes/MetaName.cpp classes/MsgPrint.cpp classes/NoThrowTimeStamp.cpp classes/SafeArg.cpp \
  classes/semaphore.cpp classes/Switches.cpp classes/Synchronize.cpp classes/SyncObject.cpp \
  classes/TempFile.cpp classes/timestamp.cpp classes/UserBlob.cpp config/config.cpp \
  config/ConfigCache.cpp config/config_file.cpp config/dir_list.cpp CRC32C.cpp cvt.cpp db_alias.cpp \
  dllinst.cpp dsc.cpp DynamicStrings.cpp enc.cpp fb_exception.cpp IntlParametersBlock.cpp IntlUtil.cpp \
  isc.cpp isc_file.cpp isc_sync.cpp keywords.cpp MsgMetadata.cpp os/win32/fbsyslog.cpp os/win32/guid.cpp \
  os/win32/isc_ipc.cpp os/win32/mod_loader.cpp os/win32/os_utils.cpp os/win32/path_utils.cpp pretty.cpp \
  ScanDir.cpp sdl.cpp security.cpp sha.cpp sha2/sha2.cpp StatementMetadata.cpp StatusArg.cpp \
  StatusHolder.cpp TextType.cpp ThreadData.cpp ThreadStart.cpp Tokens.cpp unicode_util.cpp utils.cpp \
  UtilSvc.cpp xdr.cpp)
TOMMATH_SRC := $(wildcard $(TOMMATH)/bn_*.c)

OBJS := $(patsubst %.cpp,$(OUT)/obj/%.o,$(YVALVE) $(REMOTE) $(COMMON))
TOBJS := $(patsubst $(TOMMATH)/%.c,$(OUT)/tommath/%.o,$(TOMMATH_SRC))
LIBS := -lws2_32 -lmpr -lpsapi -ladvapi32 -lsecur32 -luser32 -lshell32 -lole32

all: $(OUT)/fbclient.dll

$(OUT)/obj/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -c $< -o $@

$(OUT)/obj/src/common/CRC32C.o: CXXFLAGS += -msse4.2

$(OUT)/tommath/%.o: $(TOMMATH)/%.c
	@mkdir -p $(dir $@)
	$(CC) $(CFLAGS) -c $< -o $@

$(OUT)/libtommath.a: $(TOBJS)
	x86_64-w64-mingw32-ar rcs $@ $^

# C and C++ run-times linked in: the DLL needs nothing beside it but Windows' own DLLs
$(OUT)/fbclient.dll: $(OBJS) $(OUT)/libtommath.a $(OUT)/fbclient.def
	$(CXX) -shared -mthreads -o $@ $(OBJS) $(OUT)/fbclient.def $(OUT)/libtommath.a $(LIBS) \
	  -static -static-libgcc -static-libstdc++ \
	  -Wl,--out-implib,$(OUT)/libfbclient.dll.a -Wl,--enable-stdcall-fixup

-include $(OBJS:.o=.d)
EOF
( cd fbsrc && nice make -f ../Makefile.fbclient -j"${JOBS:-2}" >../build.log 2>&1 ) \
  || { tail -n 30 build.log >&2; exit 1; }
x86_64-w64-mingw32-strip out/fbclient.dll

# --- the result ----------------------------------------------------------------------------------
mkdir -p pkg
cp out/fbclient.dll pkg/
# The message file of the same release (its layout has fixed-size fields only, the same on
# Windows): the texts of the services' and gbak's messages.
cp -L "$msg" pkg/firebird.msg
cp fbsrc/debian/copyright pkg/COPYRIGHT.firebird3.0
cp tommath/LICENSE pkg/LICENSE.libtommath
installer pkg
echo "fbclient.dll (firebird3.0 $fbver): $(stat -c %s out/fbclient.dll) bytes; imports:" \
     "$(x86_64-w64-mingw32-objdump -p out/fbclient.dll | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
echo "built in $(( $(date +%s) - start )) s"
