# R's side of bench/peers: "task seconds" lines for one mode on one file (see that script).
suppressMessages(library(data.table))
args <- commandArgs(TRUE)
mode <- args[1]; file <- args[2]; n <- if (length(args) > 2) as.integer(args[3]) else 1
seconds <- function(f) { t0 <- Sys.time(); f(); as.numeric(Sys.time() - t0, units = "secs") }
timed <- function(task, f) { f(); cat(task, median(sapply(seq_len(n), function(i) seconds(f))), "\n") }
if (mode == "fread") cat("import", seconds(function() fread(file)), "\n")
# The packages are loaded and warmed up on the file's first lines before the clock starts; readr reads
# every column at once (not lazily).
if (mode == "readr") {
  invisible(readr::read_csv(file, show_col_types = FALSE, progress = FALSE, lazy = FALSE, n_max = 10))
  cat("import", seconds(function() readr::read_csv(file, show_col_types = FALSE, progress = FALSE, lazy = FALSE)), "\n")
}
if (mode == "readxl") {
  invisible(readxl::read_excel(file, n_max = 10))
  cat("import", seconds(function() readxl::read_excel(file)), "\n")
}
if (mode == "column-stats") {
  d <- fread(file)
  timed("column-stats", function() lapply(d, function(v)
    if (is.numeric(v)) c(summary(v), sd(v), length(unique(v))) else length(unique(v[v != ""]))))
}
if (mode == "analyses") {
  d <- fread(file)
  timed("linear-regression", function() lm(y ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10, d))
  timed("logistic-regression", function()
    glm(I(answer == "yes") ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10, binomial, d))
}
if (mode == "analyses" || mode == "million") {
  d <- fread(file)
  timed("test-of-means", function() {
    a <- d$x1[d$k == 0]; b <- d$x1[d$k == 1]
    t.test(a, b); density(a); density(b)
  })
  timed("variable-page", function() {
    x <- d$x1; summary(x); quantile(x); sd(x); density(x); qqnorm(x, plot.it = FALSE)
  })
  timed("correlation", function() cor.test(d$x1, d$x2))
}
# The first analysis of a new process: the table read from R's own file, one linear regression.
if (mode == "cold") {
  t0 <- Sys.time()
  d <- readRDS(file)
  cat("open", as.numeric(Sys.time() - t0, units = "secs"), "\n")
  t0 <- Sys.time()
  invisible(lm(y ~ x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9 + x10, d))
  cat("linear-regression", as.numeric(Sys.time() - t0, units = "secs"), "\n")
}
