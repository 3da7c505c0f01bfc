# The collapse rules, written independently in awk, for drawings as bench/dxf_generator writes
# them (CR LF line ends, decimal group codes): value lines of 30-39, 210 and 220 become "0.0", of
# 230 "1.0"; pairs are counted from the first line. Run it with LC_ALL=C.
BEGIN { RS = "\r\n"; ORS = "\r\n" }
NR % 2 == 1 {
  code = $0
  gsub(/^[ \t]+|[ \t]+$/, "", code)
  replace = ""
  if (code ~ /^[+-]?[0-9]+$/) {
    n = code + 0
    if ((n >= 30 && n <= 39) || n == 210 || n == 220) replace = "0.0"
    else if (n == 230) replace = "1.0"
  }
  print
  next
}
{ print (replace != "" ? replace : $0) }
