#!/usr/local/bin/gnuplot
set term wxt size 1400,800
set size 1,1
set title 'GNSS Speed' font ',18'
set xlabel 'GPS TOW [s]' font ',13'
set ylabel 'Speed [m/s]' font ',13'
set grid
set mxtics 5
set mytics 2
set label 'Red  - SPS' at graph 0.03, graph 0.19
set label 'Purple - SBAS' at graph 0.03, graph 0.16
set label 'Cyan - DGPS' at graph 0.03, graph 0.13
set label 'Blue - RTK Float' at graph 0.03, graph 0.10
set label 'Green - RTK Fixed' at graph 0.03, graph 0.07
set label 'Black - DR' at graph 0.03, graph 0.04
set label 'File: ./run.qbp' at graph 0, graph -0.06
plot '-' u 1:2:3 title 'Position Mode' with lines lw 1.5 lc rgb var
100.000 5.00 0xFF0000
101.000 2.00 0x0000FF
102.000 1.50 0x00FF00
103.000 1.00 0x000000
e
pause mouse keypress 'Press ENTER to quit gnuplot'
