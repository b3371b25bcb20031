# Checks the package program's output (the last file) against the CSV files that the installed
# rayfold wrote for the same receiver point, instance and receiver element, one per transmitter
# element in order: the CIR rows against the first file's rows; each channel matrix row against
# the coherent sum of its file's specular and diffuse_scattering paths, which it must equal up
# to conjugation and one common positive scale (the input power's square root).
function fail(what) { print "package program: " what > "/dev/stderr"; failed = 1; exit 1 }
function near(a, b, relative) { return (a - b) ^ 2 <= (relative * (a > b ? a : b)) ^ 2 + 1e-300 }
BEGIN { FS = ","; degrees = 57.29577951308232; element = -1 }
FNR == 1 { if (FILENAME ~ /\.csv$/) element++; next }
FILENAME ~ /\.csv$/ {
    power = 10 ^ (($4 - 30) / 10); phase = $5 / degrees
    if (element == 0) { rows++; id[rows] = $1; watts[rows] = power; rad[rows] = phase; toa[rows] = $6 }
    if ($3 == "specular" || $3 == "diffuse_scattering") {
        sumRe[element] += sqrt(power) * cos(phase); sumIm[element] += sqrt(power) * sin(phase)
    }
    next
}
/^path / {
    k++; split($0, f, /[ :,]+/)
    if (f[2] != id[k]) fail("path " k " is " f[2] ", the CSV has " id[k])
    if (!near(f[3], watts[k], 1e-8)) fail("power of path " f[2] ": " f[3] " W, CSV " watts[k])
    if ((f[5] - rad[k]) ^ 2 > 1e-14) fail("phase of path " f[2] ": " f[5] " rad, CSV " rad[k])
    if (!near(f[7], toa[k], 1e-8)) fail("time of path " f[2] ": " f[7] " s, CSV " toa[k])
}
/^H\[/ {
    split($0, g, / +/); t = substr(g[1], 3, length(g[1]) - 4) + 0; value = g[2]
    if (!match(value, /[0-9.][+-]/)) fail("unreadable matrix entry " value)
    hRe = substr(value, 1, RSTART) + 0; hIm = substr(value, RSTART + 1, length(value) - RSTART - 1) + 0
    norm = sumRe[t] ^ 2 + sumIm[t] ^ 2
    scaleRe = (hRe * sumRe[t] - hIm * sumIm[t]) / norm
    scaleIm = (hRe * sumIm[t] + hIm * sumRe[t]) / norm
    if (scaleRe <= 0 || scaleIm ^ 2 > (1e-6 * scaleRe) ^ 2) fail("H[" t "] is not the conjugate sum")
    if (t > 0 && !near(scaleRe, scale, 1e-6)) fail("H[" t "] is scaled unlike H[0]")
    scale = scaleRe; matrixRows++
}
END {
    if (failed) exit 1
    if (k != rows) fail(k " paths, the CSV has " rows)
    if (matrixRows != element + 1) fail(matrixRows " matrix rows for " element + 1 " elements")
    print "package program: " k " paths and " matrixRows " matrix rows agree with the CSV files"
}
