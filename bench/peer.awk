# The peer of the benchmark: the blank-line, indentation and wrap rules of the program done by
# awk, reading the file twice as the program does. Run in the C locale with the file named twice:
#   LC_ALL=C awk -v limit=2 -v margin=1 -f peer.awk FILE FILE > OUT
# First pass: the smallest indentation of the lines of 3 characters or more. Second pass: runs
# of blank lines cut to `limit`, leading control characters pruned (the spaces among them
# kept), form feeds made spaces, the common indentation replaced by `margin` - 1 spaces, and
# an output line of 76 characters or more broken once, after the first space at positions 70
# to 76 or else after 75 characters with "-" marks. Lines end with CR LF on both sides.

BEGIN {
  RS = "\r\n"
  ORS = "\r\n"
  if (limit == "") limit = 2
  if (margin == "") margin = 1
  minimum = 256
  indent = 0
}

FNR == 1 { pass++ }

# A character that is neither a control character nor the space.
function firstVisible(s) { return match(s, /[^\001- ]/) }

function spaces(n,    s) {
  if (n in spaceCache) return spaceCache[n]
  s = ""
  while (length(s) < n) s = s " "
  return spaceCache[n] = s
}

pass == 1 {
  if (minimum == 0 || length($0) < 3) next
  j = firstVisible($0)
  if (j) indent = j - 1
  if (indent < minimum) minimum = indent
  next
}

# The kept line as the cleaning pass hands it on, or " " for a blank line (one with no visible
# character, however short); `pruned` gets the control characters it lost from within the
# common indentation.
function cleaned(s,    j, prefix, within) {
  pruned = 0
  if (s == "") return " "
  j = firstVisible(s)
  if (!j) return " "
  blankRun = 0
  prefix = substr(s, 1, j - 1)
  within = substr(prefix, 1, minimum)
  pruned = gsub(/[\001-\037]/, "", within)
  gsub(/[\001-\037]/, "", prefix)
  return prefix substr(s, j)
}

# The common indentation less what was pruned goes, never past the first visible character.
function layOut(s,    out, p, drop, lead) {
  gsub(/\f/, " ", s)
  drop = minimum - pruned
  lead = match(s, /[^ ]/) ? RSTART - 1 : length(s)
  if (drop > lead) drop = lead
  if (drop > 0) s = substr(s, drop + 1)
  out = spaces(margin - 1) s
  if (length(s) + margin < 77) return out
  p = index(substr(out, 70, 7), " ")
  if (p) return substr(out, 1, p + 69) ORS spaces(margin) substr(out, p + 69)
  return substr(out, 1, 75) "-" ORS spaces(margin) "-" substr(out, 76)
}

pass == 2 {
  line = cleaned($0)
  if (line == " ") blankRun++
  if (blankRun > limit) next
  print layOut(line)
}
