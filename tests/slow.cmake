# The cases that take five seconds or more each in ./test's build on a busy machine, labelled "slow" beside
# their program's label, so that `./test -LE slow` leaves them out of a quick run: every case of the
# programs and suites below, and the single cases named. ctest reads this once per test program, with
# the program in ovrida_program and its cases in ovrida_cases (cmake/Ovrida.cmake).
set(slow_programs
  window_tests # each case starts an X server of its own
)
set(slow_suites FileImporterChunksTest InterruptedImportTest InterruptedSaveTest ProgramTest)
set(slow_cases
  BrowseExportTest.EachLineIsTheRowAsReadAloneWhateverRunsTheRowsFallIn
  Descriptive.KernelDensityEqualsTheFullSum
  FileImporterColumnAnalysisTest.SideBySideStoresWhatOneColumnAtATimeStores
  FileImporterRecordsTest.RecordsWrittenWholeMeanWhatObjectsOneByOneMean
  FrameTest.FiveHundredColumnsRunAndAnAnalysisThatLostItsColumnsAsksAgain
  HypothesisTest.ControlsStoreTheirChoicesAndRunAgain
  HypothesisTest.ReportsHoldTheTextOnOneLetterPageAtTheirBodySizes
  HypothesisTest.TypeLineNamesTheTestUsedAndTheTitleTheVariables
  Launch.TheProgramIsFoundFirstAndTheLaunchersAnswerDecides
  RegressionTest.MoreRegressorsThanRowsAndARemovedColumn
  ScreenCharts.PNGAndPDFByContent
  TabSummarizeTest.TheReportRepeatsTheChosenChartAndRunsOnOverPages
  ThemeRendering.PDFPagesWithLabelsAndNoImages
  TwoWayTest.ReportChartOnlyWithRowOrColumnPercentages
  TwoWayTest.ReportGridAtThePageMetrics
  TwoWayTest.ReportLegendBesideTheBarsChartOnThePage
)
# ctest reads this under its oldest policies: list(FIND), not if(IN_LIST).
list(FIND slow_programs "${ovrida_program}" slow_program)
foreach(case IN LISTS ovrida_cases)
  string(REGEX REPLACE "\\..*" "" suite "${case}")
  list(FIND slow_suites "${suite}" slow_suite)
  list(FIND slow_cases "${case}" slow_case)
  if(slow_program GREATER -1 OR slow_suite GREATER -1 OR slow_case GREATER -1)
    set_tests_properties("${case}" PROPERTIES LABELS "${ovrida_program};slow")
  endif()
endforeach()
