# fish completion for gridrace: its options, the installed examples after --example, files after
# the options that take one and folders after --frames; any other word is the track, a file.

# The program lists its examples, one a line after two spaces.
function __gridrace_examples
    set -l program (commandline -opc)[1]
    command $program --example 2>/dev/null | string replace -rf '^  (\S+)$' '$1'
end

# The drivers of a race, a comma-separated list: the names after what is typed up to its last comma.
function __gridrace_drivers
    set -l typed (commandline -ct)
    set -l done (string replace -r '[^,]*$' '' -- $typed)
    for name in you exact good novice
        echo $done$name
    end
end

complete -c gridrace -F
complete -c gridrace -s h -l help -d 'Show the usage text'
complete -c gridrace -l version -d 'Show the version'
complete -c gridrace -l example -x -a '(__gridrace_examples)' -d 'Run an installed example track'
complete -c gridrace -l shortest -d 'Trace the exact shortest route'
complete -c gridrace -l drive -d 'Drive the car yourself'
complete -c gridrace -l moves -r -F -d 'With --headless: the steps of a drive, or of the people in a race'
complete -c gridrace -l race -x -a '(__gridrace_drivers)' -d 'Race 1 to 4 cars: you, exact, good, novice'
complete -c gridrace -l seed -x -d 'Seed of the choices of the computers in a race'
complete -c gridrace -l fit -d 'Show the whole track and the panel beside it'
complete -c gridrace -l watch -d 'Show how the route is found (--watch=RATE: frames a second)'
complete -c gridrace -l frames -x -a '(__fish_complete_directories (commandline -ct))' -d 'With --headless --watch: the folder for the frames'
complete -c gridrace -l check -r -F -d 'Tell what is wrong with a track'
complete -c gridrace -l headless -d 'Draw on an in-memory screen instead of a window'
complete -c gridrace -l mouse -r -F -d 'With --headless: the button states of the mouse'
complete -c gridrace -l screenshot -r -F -d 'With --headless: write the screen as a PNG'
complete -c gridrace -l message-box -d 'Also show the message of a stop in a message box'
