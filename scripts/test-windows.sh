#!/usr/bin/env bash
# The Windows build, tested where it will run: cross-builds the DLLs and the
# host program for x86_64 and i686 with mingw-w64, checks what each DLL exports
# and imports, then runs the export under Wine with no display. Every file the
# Windows export writes must match the native build's byte for byte.
#
# Needs the packages of scripts/setup-windows.sh. The native export comes from
# build/release (or OVX_NATIVE_BUILD), configured here when it is not yet.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

arches=(x86_64 i686)
native_build=${OVX_NATIVE_BUILD:-build/release}
scratch=$root/build/windows-test
program=ovx-export

Fail() {
    echo "test-windows: $*" >&2
    exit 1
}

# --- build -------------------------------------------------------------------
if [[ ! -f $native_build/CMakeCache.txt ]]; then
    cmake --preset release -B "$native_build" >/dev/null
fi
cmake --build "$native_build" -j2 --target OVXExport Orvane3D mqhost "$program" >/dev/null
for arch in "${arches[@]}"; do
    cmake --preset "mingw-$arch" >/dev/null
    # dibtool too: the installed tree below holds it.
    cmake --build --preset "mingw-$arch" -j2 --target OVXExport Orvane3D mqhost "$program" dibtool >/dev/null
done

# --- export and import tables ---------------------------------------------------
# The names in one section of `objdump -p`: exports from the name table, or the
# imported DLLs.
ExportedNames() {
    "$1" -p "$2" | awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
                        table && /^[[:space:]]*$/ { table = 0 }
                        table { sub(/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]*/, ""); print }'
}
ExportCount() {
    "$1" -p "$2" | awk '/^Export Address Table/ { table = 1; next }
                        table && /^[[:space:]]*$/ { table = 0 }
                        table && /Export RVA|Forwarder RVA/ { n++ }
                        END { print n + 0 }'
}
ImportedDlls() {
    "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

# The system's own DLLs; anything else would have to be shipped beside the plug-in.
system_dlls='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|PSAPI|ntdll|msvcrt)\.dll$'

CheckImports() {  # objdump, module, pattern of the project's own DLLs it may import
    local dll
    while read -r dll; do
        if ! grep -Eqi "$system_dlls" <<<"$dll" && ! grep -Eq "$3" <<<"$dll"; then
            Fail "$2 imports $dll, which is not a system DLL"
        fi
    done < <(ImportedDlls "$1" "$2")
}

CheckExports() {  # objdump, module, expected names (sorted, one a line)
    local actual
    actual=$(ExportedNames "$1" "$2" | sort)
    [[ $actual == "$3" ]] || Fail "$2 exports"$'\n'"$actual"$'\n'"instead of"$'\n'"$3"
    local count
    count=$(ExportCount "$1" "$2")
    [[ $count == $(wc -l <<<"$3") ]] || Fail "$2 has $count exports, some without a name"
}

plugin_exports=$(printf '%s\n' MQInit MQCheckVersion MQGetPlugInID MQGetPlugInName MQGetPlugInType \
    MQEnumFileType MQEnumFileExt MQExportFile | sort)
host_list=hostapi/host_function_list.h
host_names=$(sed -n 's/^MQ_HOST_FUNCTION([^,]*, *\([A-Za-z_0-9]*\),.*/\1/p' "$host_list" | sort)
[[ $(wc -l <<<"$host_names") == 122 ]] || Fail "cannot read the 122 host names from $host_list"

for arch in "${arches[@]}"; do
    objdump=$arch-w64-mingw32-objdump
    bin=build/mingw-$arch/bin
    CheckExports "$objdump" "$bin/OVXExport.dll" "$plugin_exports"
    CheckImports "$objdump" "$bin/OVXExport.dll" '^Orvane3D\.dll$'
    plugin_table=$("$objdump" -p "$bin/OVXExport.dll")
    grep -Eq '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+SaveOVXFileWithTextures$' <<<"$plugin_table" ||
        Fail "$bin/OVXExport.dll does not import SaveOVXFileWithTextures by name"
    CheckExports "$objdump" "$bin/Orvane3D.dll" "$(printf '%s\n' SaveOVXFile SaveOVXFileWithTextures | sort)"
    CheckImports "$objdump" "$bin/Orvane3D.dll" '^$'
    # The plug-in finds the host functions by their plain names, also on i686
    # where __stdcall would decorate them.
    host_exports=$(ExportedNames "$objdump" "$bin/libmqhost.dll" | sort)
    missing=$(comm -23 <(echo "$host_names") <(echo "$host_exports"))
    [[ -z $missing ]] || Fail "$bin/libmqhost.dll lacks the plain names"$'\n'"$missing"
    CheckImports "$objdump" "$bin/libmqhost.dll" '^$'
    CheckImports "$objdump" "$bin/$program.exe" '^libmqhost\.dll$'
done
echo "test-windows: built both architectures in ${SECONDS} s; export and import tables as expected"

# --- the zip for the modeller -------------------------------------------------------
# Laid out as the modeller's program folder: unpacked into it, the plug-in lands in
# Plugins/Export and the converter beside the modeller's program.
zip_files=$(printf '%s\n' INSTALL-plugin.txt Orvane3D.dll Plugins/Export/OVXExport.dll)
for arch in "${arches[@]}"; do
    rm -rf "build/mingw-$arch/packages"
    (cd "build/mingw-$arch" && cpack >/dev/null) || Fail "$arch: cpack failed"
    zip=$(find "build/mingw-$arch/packages" -maxdepth 1 -name 'OVXExport-*-win*.zip')
    [[ -f $zip ]] || Fail "$arch: cpack made no OVXExport zip"
    listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
    [[ $listed == "$zip_files" ]] || Fail "$zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$zip_files"
    echo "test-windows: $zip"
done

# --- the export under Wine --------------------------------------------------------
rm -rf "$scratch"
mkdir -p "$scratch"/{home,tmp}
# Wine keeps its prefix, its server socket and its menu entries in the scratch
# folder, and runs console programs with no display at all.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all HOME=$scratch/home TMPDIR=$scratch/tmp
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# No Wine step may hang the test command: each gets five minutes (exit code 124).
Wine() { timeout 300 wine "$@"; }

WindowsPath() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# Creating the prefix fails once in a while for no reason Wine reports; a
# second attempt has always worked.
if ! timeout 300 wineboot -i >"$scratch/wineboot.log" 2>&1; then
    echo "test-windows: creating the Wine prefix failed; trying once more" >&2
    wineserver -k >/dev/null 2>&1 || true
    timeout 300 wineboot -i >"$scratch/wineboot.log" 2>&1 ||
        Fail "cannot create a Wine prefix (see $scratch/wineboot.log)"
fi
echo "test-windows: Wine prefix ready at ${SECONDS} s"

# The bundled sample scene, exported natively and then by each Windows build
# under Wine, every run into a folder of its own: the TGA files, the SDF file
# (kept) and the final file must be the same bytes.
ExportSample() {  # label, --keep-sdf or --quiet, command...
    local out=$scratch/$1 option=$2
    shift 2
    mkdir -p "$out"
    local status=0
    "$@" -o "$(OutputPath "$out/sample.ovx")" "$option" -q >"$out.log" 2>&1 || status=$?
    ((status == 0)) || tr -d '\r' <"$out.log"
    return $status
}

# What the plug-in reports about itself (version, identifiers, type, name,
# file types), less the line naming the module's path.
Identity() {
    "$@" --info | tr -d '\r' | grep -v '^module '
}

OutputPath() { echo "$1"; }
ExportSample native --keep-sdf "$root/$native_build/bin/$program" samples/sample.obj ||
    Fail "the native export failed"
[[ -s $scratch/native/sample.ovx && -s $scratch/native/sample.sdf ]] ||
    Fail "the native export wrote no files"
native_identity=$(Identity "$root/$native_build/bin/$program")

OutputPath() { WindowsPath "$1"; }
SameFiles() {  # arch, files the arch's folder lacks on purpose
    diff <(cd "$scratch/native" && find . -type f | grep -Fxv "${2:-}" | sort) \
        <(cd "$scratch/$1" && find . -type f | sort) ||
        Fail "$1: the Windows export wrote other files than the native one"
    while read -r file; do
        cmp "$scratch/native/$file" "$scratch/$1/$file" || Fail "$1: $file differs from the native export"
    done < <(cd "$scratch/$1" && find . -type f | sort)
}

# An installed tree has the modeller's layout too: the program finds the plug-in in
# Plugins/Export, and Windows finds the converter beside the program.
for arch in "${arches[@]}"; do
    cmake --install "build/mingw-$arch" --prefix "$scratch/install-$arch" >/dev/null
    [[ ! -e $scratch/install-$arch/OVXExport.dll ]] || Fail "$arch: the plug-in was installed beside the program"
    installed_identity=$(Identity Wine "$scratch/install-$arch/$program.exe") ||
        Fail "$arch: the installed $program.exe cannot load its plug-in"
    [[ $installed_identity == "$native_identity" ]] ||
        Fail "$arch: the installed plug-in's identity differs from the native one"$'\n'"$installed_identity"
    rm -rf "$scratch/install-$arch"
done
echo "test-windows: the installed trees load their plug-ins from Plugins/Export"

for arch in "${arches[@]}"; do
    program_exe=$root/build/mingw-$arch/bin/$program.exe
    status=0
    scene=$(WindowsPath "$root/samples/sample.obj")
    ExportSample "$arch" --keep-sdf Wine "$program_exe" "$scene" || status=$?
    # 53: a DLL the program needs was not found (Wine prints nothing about it).
    ((status == 0)) || Fail "$arch: the export under Wine failed with exit code $status"
    SameFiles "$arch"
    [[ $(Identity Wine "$program_exe") == "$native_identity" ]] ||
        Fail "$arch: the plug-in's identity differs from the native one"$'\n'"$(Identity Wine "$program_exe")"
    # Once more over the same files, without keeping the SDF file: the final file
    # is replaced in place and the plug-in's DeleteFileA removes the SDF file.
    ExportSample "$arch" --quiet Wine "$program_exe" "$scene" ||
        Fail "$arch: exporting again over the same files failed"
    SameFiles "$arch" ./sample.sdf
    echo "test-windows: $arch export under Wine (at ${SECONDS} s) matches the native one byte for byte:" \
        "$(cd "$scratch/native" && find . -type f | sort | sed 's|^\./||' | tr '\n' ' ')"
done

wineserver -k >/dev/null 2>&1 || true
trap - EXIT
rm -rf "$scratch"
echo "test-windows: passed in ${SECONDS} s"
