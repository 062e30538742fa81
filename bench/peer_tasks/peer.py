# pandas' side of bench/peers: "task seconds" lines for one mode on one file (see that script).
import sys, time, statistics
import pandas as pd
mode, path = sys.argv[1], sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 1
def seconds(f):
    t = time.perf_counter(); f(); return time.perf_counter() - t
if mode == "csv": print("import", seconds(lambda: pd.read_csv(path)))
if mode == "excel": print("import", seconds(lambda: pd.read_excel(path)))
if mode == "column-stats":
    d = pd.read_csv(path)
    f = lambda: (d.describe(), d.nunique())
    f()
    print("column-stats", statistics.median(seconds(f) for _ in range(n)))
